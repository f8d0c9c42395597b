// The print engine: pagination of templates of 10,000 and 100,000 rows, and
// printing the 10,000-row template to a PDF file; a page of 500 styled cells
// (frames, currency columns, turned text) painted by the print renderer onto
// a 600-dpi page image and into a PDF (through a page record, and directly).
//
// Prints, each the fastest of three rounds:
//   paginate N rows: the time of a full pagination, and per row (it must
//     stay flat as the rows grow);
//   pdf: the time of printing every page of the 10,000-row template, per
//     page and in pages per second;
//   page of 500 cells: per 600-dpi page image recorded (the page a printer
//     gets, kept as its drawing calls; also recorded in screen pixels as the
//     print loop does, and as Qt's QPicture for comparison), per rasterised 600-dpi page image
//     (texts drawn from their glyphs as the preview draws them, and copied
//     from text images as the screen does; Qt fills glyphs this large from
//     their outlines every time) with the cost of clearing it alone, and per
//     PDF page (through a page image, and drawn directly).
// With --page only the page of 500 cells is measured.
// With --save-vrd FILE the 10,000-row sheet is written as a plain template
// too, to print the same cells elsewhere.

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QImage>
#include <QMap>
#include <QPainter>
#include <QPicture>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "bench/Target.h"
#include "model/SheetModel.h"
#include "services/workbook/WorkbookExchange.h"
#include "sheet/VorGrids.h"
#include "platform/canvas/Canvas.h"
#include "platform/Dpi.h"
#include "platform/canvas/PageRecord.h"
#include "platform/print/PrintDevice.h"
#include "platform/canvas/RecordingCanvas.h"
#include "print/VorPrint.h"
#include "stream/Template.h"

namespace {
constexpr int Rounds = 3;
// Rounds of the PDF beside LibreOffice's, taken in turns.
constexpr int PdfRounds = 5;
constexpr int Cols = 8;

void BuildSheet(TSheetModel &sheet, int rows)
{
    sheet.SetGridType(gtExcel);
    sheet.SetCols(Cols);
    sheet.SetRows(rows);
    sheet.BeginUpdate();
    for (int c = 0; c < Cols; ++c)
        sheet.SetColWidth(c, 90);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < Cols; ++c) {
            TCellInfo &cell = *sheet.EnsureCell(r, c);
            cell.SetText(c == 0 ? QStringLiteral("第%1行").arg(r + 1) : QString::number((r * 7 + c) % 1000 + 0.25));
            cell.SetHorAlignment(c == 0 ? taLeftJustify : taRightJustify);
            cell.SetBottomFrame(r % 2 == 0);
        }
    }
    sheet.EndUpdate();
}

// A page of 500 cells of every kind the renderer has work with.
void BuildStyledPage(TSheetModel &sheet)
{
    sheet.SetGridType(gtExcel);
    sheet.SetCols(10);
    sheet.SetRows(50);
    sheet.BeginUpdate();
    for (int c = 0; c < 10; ++c)
        sheet.SetColWidth(c, 68);
    for (int r = 0; r < 50; ++r) {
        for (int c = 0; c < 10; ++c) {
            TCellInfo &cell = *sheet.EnsureCell(r, c);
            cell.SetText(QString::number((r * 13 + c * 7) % 10000 + 0.5));
            cell.SetLeftFrame(true);
            cell.SetTopFrame(true);
            cell.SetRightFrame(c == 9);
            cell.SetBottomFrame(r == 49);
            cell.SetBackColor(TColor(0xF8F8F8 - (r % 3) * 0x101010));
            if (c % 3 == 1)
                cell.SetValueType(vtCurrency);
            if (c % 5 == 4)
                cell.SetFontAngle(90);
        }
    }
    sheet.EndUpdate();
}

double Fastest(const std::function<void()> &work)
{
    double best = 1e300;
    for (int round = 0; round < Rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        work();
        best = std::min(best, timer.nsecsElapsed() / 1e6);
    }
    return best;
}

struct TSpread
{
    double Min = 0, Median = 0, Max = 0;
};

TSpread Spread(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return {values.front(), n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2, values.back()};
}

// The sheet row each page starts with (0-based), from the row texts the
// page shows ("第N行" in the first column).
std::vector<int> PageStarts(TVorPrint &print)
{
    static const QRegularExpression rowText(QStringLiteral("^第(\\d+)行$"));
    std::vector<int> starts;
    for (int page = 1; page <= print.PageCount(); ++page) {
        RecordingCanvas canvas(QRect(0, 0, 100000, 100000));
        print.PaintPage(page, canvas, QRect(0, 0, 10000, 10000));
        int first = -1;
        for (const RecordingCanvas::Call &call : canvas.Calls()) {
            const QRegularExpressionMatch m = rowText.match(call.Text);
            if (m.hasMatch() && (first < 0 || m.captured(1).toInt() - 1 < first))
                first = m.captured(1).toInt() - 1;
        }
        if (first >= 0)
            starts.push_back(first);
    }
    return starts;
}

// LibreOffice headless with the workbook open, driven through its Python
// bridge: the page breaks and page style of our pages (paper, margins,
// grid, the footer's page numbers) are set once; each export is timed alone
// inside LibreOffice.
const char OfficeScript[] = R"(
import sys, time, os, uno
from com.sun.star.beans import PropertyValue
def prop(name, value):
    p = PropertyValue(); p.Name = name; p.Value = value; return p
pipe, workbook, starts, margins = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4]
local = uno.getComponentContext()
resolver = local.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", local)
ctx = None
for attempt in range(1200):
    try:
        ctx = resolver.resolve("uno:pipe,name=%s;urp;StarOffice.ComponentContext" % pipe); break
    except Exception:
        time.sleep(0.1)
desktop = ctx.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", ctx)
doc = desktop.loadComponentFromURL(uno.systemPathToFileUrl(workbook), "_blank", 0, (prop("Hidden", True),))
sheet = doc.Sheets.getByIndex(0)
rows = sheet.Rows
wanted = [int(r) for r in starts.split(",") if r]
for r in wanted[1:]:
    rows.getByIndex(r).IsStartOfNewPage = True
left, top, right, bottom = [int(m) * 100 for m in margins.split(",")]
style = doc.StyleFamilies.getByName("PageStyles").getByName(sheet.PageStyle)
style.Width, style.Height = 21000, 29700
style.LeftMargin, style.RightMargin, style.TopMargin = left, right, top
style.HeaderIsOn = False
style.FooterIsOn = True
style.PrintGrid = True
footer = style.RightPageFooterContent
text = footer.CenterText
text.setString("")
cursor = text.createTextCursor()
text.insertTextContent(cursor, doc.createInstance("com.sun.star.text.TextField.PageNumber"), False)
text.insertString(cursor, " / ", False)
text.insertTextContent(cursor, doc.createInstance("com.sun.star.text.TextField.PageCount"), False)
style.RightPageFooterContent = footer
# The same number of pages: the bottom margin gives way until no page of
# ours is split in two.
pages = 0
for margin in range(bottom, 0, -100):
    style.BottomMargin = margin
    pages = doc.getRendererCount(doc, ())
    if pages <= len(wanted):
        break
print("ready %d" % pages, flush=True)
for line in sys.stdin:
    words = line.split(" ", 1)
    if words[0] != "export":
        break
    path = words[1].strip()
    start = time.perf_counter()
    doc.storeToURL(uno.systemPathToFileUrl(path), (prop("FilterName", "calc_pdf_Export"),))
    ms = (time.perf_counter() - start) * 1000
    print("%.3f %d" % (ms, os.path.getsize(path)), flush=True)
doc.close(True)
try:
    desktop.terminate()
except Exception:
    pass
)";

class TOfficeExporter
{
public:
    // Nil without soffice or python3.
    static std::unique_ptr<TOfficeExporter> Start(const QString &folder, const QString &workbook,
                                                  const std::vector<int> &starts, const TPageMargins &margins)
    {
        const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
        // The bridge is the system Python's (python3-uno), which another
        // python3 on the path may hide.
        QString python;
        for (const QString &candidate :
             {QStringLiteral("/usr/bin/python3"), QStandardPaths::findExecutable(QStringLiteral("python3"))}) {
            if (!candidate.isEmpty() && QFileInfo(candidate).isExecutable() &&
                QProcess::execute(candidate, {QStringLiteral("-c"), QStringLiteral("import uno")}) == 0) {
                python = candidate;
                break;
            }
        }
        if (soffice.isEmpty() || python.isEmpty())
            return nullptr;
        auto exporter = std::unique_ptr<TOfficeExporter>(new TOfficeExporter);
        const QString pipe = QStringLiteral("vorbench%1").arg(QCoreApplication::applicationPid());
        exporter->m_office.start(soffice, {QStringLiteral("-env:UserInstallation=file://") + folder + "/profile",
                                           QStringLiteral("--headless"), QStringLiteral("--norestore"),
                                           QStringLiteral("--nologo"), QStringLiteral("--nodefault"),
                                           QStringLiteral("--accept=pipe,name=%1;urp;").arg(pipe)});
        QStringList rows;
        for (const int row : starts)
            rows << QString::number(row);
        QFile script(folder + "/export.py");
        if (!script.open(QIODevice::WriteOnly))
            return nullptr;
        script.write(OfficeScript);
        script.close();
        exporter->m_bridge.start(python, {script.fileName(), pipe, workbook, rows.join(','),
                                          QStringLiteral("%1,%2,%3,%4")
                                              .arg(margins.Left)
                                              .arg(margins.Top)
                                              .arg(margins.Right)
                                              .arg(margins.Bottom)});
        const QString ready = exporter->ReadLine(300000);
        if (!ready.startsWith(QStringLiteral("ready ")))
            return nullptr;
        exporter->m_pages = ready.mid(6).toInt();
        return exporter;
    }

    ~TOfficeExporter()
    {
        m_bridge.write("quit\n");
        m_bridge.closeWriteChannel();
        if (!m_bridge.waitForFinished(60000))
            m_bridge.kill();
        if (!m_office.waitForFinished(60000))
            m_office.kill();
    }

    int Pages() const { return m_pages; }

    // Milliseconds of one export to path and the file's size; negative
    // when LibreOffice gave no answer.
    double Export(const QString &path, qint64 &bytes)
    {
        m_bridge.write(QStringLiteral("export %1\n").arg(path).toUtf8());
        const QStringList answer = ReadLine(600000).split(QLatin1Char(' '));
        if (answer.size() != 2)
            return -1;
        bytes = answer[1].toLongLong();
        return answer[0].toDouble();
    }

private:
    TOfficeExporter() = default;

    QString ReadLine(int timeoutMs)
    {
        QElapsedTimer timer;
        timer.start();
        while (!m_bridge.canReadLine()) {
            if (timer.elapsed() > timeoutMs || m_bridge.state() == QProcess::NotRunning ||
                !m_bridge.waitForReadyRead(1000)) {
                if (timer.elapsed() > timeoutMs || m_bridge.state() == QProcess::NotRunning)
                    return QString();
            }
        }
        return QString::fromUtf8(m_bridge.readLine()).trimmed();
    }

    QProcess m_office;
    QProcess m_bridge;
    int m_pages = 0;
};

// The sheet as its template, read back: what printing a file works on.
QByteArray TemplateOf(int rows)
{
    TSheetModel sheet;
    BuildSheet(sheet, rows);
    return TTemplateWriter(sheet).SaveToBytes();
}
} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ScreenDpi::SetOverride(96, 96);
    QTemporaryDir dir;
    // --page: only the page of 500 cells (for profiling the renderer).
    const bool pageOnly = argc > 1 && std::strcmp(argv[1], "--page") == 0;
    // --pdf: only the 10,000 rows to PDF, beside LibreOffice.
    const bool pdfOnly = argc > 1 && std::strcmp(argv[1], "--pdf") == 0;

    for (const int rows : {10000, 100000}) {
        if (pageOnly || pdfOnly)
            break;
        TSheetModel sheet;
        TVorPrint print;
        print.SetSheet(&sheet);
        TTemplateReader(sheet).LoadFromBytes(TemplateOf(rows));
        print.SetTitleRows(1);
        int pages = 0;
        const double ms = Fastest([&] {
            print.InvalidatePages();
            pages = print.PageCount();
        });
        std::printf("paginate %6d rows: %8.3f ms, %6.3f us per row (%d pages)\n", rows, ms, ms * 1000 / rows, pages);
    }

    if (!pageOnly) {
        const QByteArray file = TemplateOf(10000);
        if (argc > 2 && std::strcmp(argv[1], "--save-vrd") == 0) {
            TSheetModel sheet;
            TTemplateReader(sheet).LoadFromBytes(file);
            QFile out(QString::fromLocal8Bit(argv[2]));
            if (out.open(QIODevice::WriteOnly))
                out.write(TTemplateWriter(sheet).SaveToBytes(false));
        }
        TSheetModel sheet;
        TVorPrint print;
        print.SetSheet(&sheet);
        TTemplateReader(sheet).LoadFromBytes(file);
        print.SetShowProgress(false);
        TFooterParams footer;
        footer.MiddleText = QStringLiteral("[PAGE#] / [TOTALPAGES]");
        print.SetPageFooter(footer);
        const QString ours = dir.filePath(QStringLiteral("sheet.pdf"));
        PrintDevice::Select(PrintDevice::PdfFile(ours));
        const int pages = print.PageCount();

        // LibreOffice exports the same pages from the open workbook of the
        // same cells: its export alone is timed, round by round beside ours.
        const bool office = !QCoreApplication::arguments().contains(QStringLiteral("--no-libreoffice"));
        std::unique_ptr<TOfficeExporter> exporter;
        if (office) {
            const QString workbook = dir.filePath(QStringLiteral("sheet.xlsx"));
            TVorGrid grid;
            TTemplateReader(grid.Model()).LoadFromBytes(file);
            if (ExportToExcel(grid, workbook))
                exporter = TOfficeExporter::Start(dir.path(), workbook, PageStarts(print), print.GetPageMargins());
        }
        std::vector<double> oursMs, officeMs;
        qint64 officeBytes = 0;
        for (int round = 0; round < PdfRounds; ++round) {
            QElapsedTimer timer;
            timer.start();
            print.RunPrintJob();
            oursMs.push_back(timer.nsecsElapsed() / 1e6);
            if (exporter) {
                const double ms = exporter->Export(dir.filePath(QStringLiteral("office.pdf")), officeBytes);
                if (ms < 0)
                    exporter.reset();
                else
                    officeMs.push_back(ms);
            }
        }
        PrintDevice::Select(nullptr);
        const qint64 oursBytes = QFileInfo(ours).size();
        const TSpread a = Spread(oursMs);
        std::printf("pdf of 10000 rows: %d pages, %8.1f ms (min %.1f, max %.1f over %d rounds), %6.2f ms per page, "
                    "%6.1f pages per second, %.2f MB\n",
                    pages, a.Median, a.Min, a.Max, PdfRounds, a.Median / pages, pages * 1000 / a.Median,
                    oursBytes / 1048576.0);
        if (!officeMs.empty()) {
            const TSpread b = Spread(officeMs);
            // Ours is held to less time than LibreOffice's and a file half
            // as large again at most.
            const TTarget timeTarget{TTarget::Under, 1, "x"};
            const TTarget sizeTarget{TTarget::AtMost, 1.5, "x"};
            const double time = a.Median / b.Median;
            const double size = double(oursBytes) / qMax<qint64>(1, officeBytes);
            std::printf("pdf of 10000 rows by LibreOffice from the open workbook: %d pages, %8.1f ms (min %.1f, max "
                        "%.1f), %.2f MB; ours beside it: %.2fx its time (%s), %.2fx its size (%s)\n",
                        exporter ? exporter->Pages() : 0, b.Median, b.Min, b.Max, officeBytes / 1048576.0, time,
                        timeTarget.Verdict(time).c_str(), size, sizeTarget.Verdict(size).c_str());
        } else if (office) {
            std::printf("pdf of 10000 rows by LibreOffice: not timed (soffice or python3-uno missing)\n");
        }
    }

    if (!pdfOnly) {
        TSheetModel sheet;
        BuildStyledPage(sheet);
        TVorPrint print;
        print.SetSheet(&sheet);
        PrintDevice::Select(std::make_unique<RecordingPrintDevice>(600));
        print.PageCount();
        const QRect frame = print.PageFrame();
        QImage image(frame.size(), QImage::Format_RGB32);
        // Clearing the page alone: the floor of any page image this size.
        const double clearMs = Fastest([&] { image.fill(Qt::white); });
        const double imageMs = Fastest([&] {
            image.fill(Qt::white);
            QPainter painter(&image);
            QPainterCanvas canvas(painter, 600, 600);
            // As the preview paints its page images: texts from their glyphs.
            canvas.SetTextImages(false);
            print.PaintPageScaled(1, canvas, QRect(QPoint(0, 0), frame.size()), 6.25, 6.25);
        });
        // The same with each text copied from its image, as the sheet paints
        // its screen: a page of few distinct texts (digits) gains, a page of
        // new texts loses.
        const double textImagesMs = Fastest([&] {
            image.fill(Qt::white);
            QPainter painter(&image);
            QPainterCanvas canvas(painter, 600, 600);
            print.PaintPageScaled(1, canvas, QRect(QPoint(0, 0), frame.size()), 6.25, 6.25);
        });
        // The page recorded at 600 dpi: the page image a printer gets, kept as
        // its drawing calls (print/PrintLoop.cpp records pages this way).
        int recordCalls = 0;
        const double recordMs = Fastest([&] {
            PageRecord record(frame.size());
            PageRecordCanvas canvas(record, 600, 600);
            print.PaintPageScaled(1, canvas, QRect(QPoint(0, 0), frame.size()), 6.25, 6.25);
            recordCalls = record.CallCount();
        });
        // As the print loop records it: in screen pixels, to be stretched.
        const QSize screenPage(int(frame.width() / 6.25), int(frame.height() / 6.25));
        const double screenRecordMs = Fastest([&] {
            PageRecord record(screenPage);
            PageRecordCanvas canvas(record);
            print.PaintPageScaled(1, canvas, QRect(QPoint(0, 0), screenPage), 1.0, 1.0);
        });
        // The same 600-dpi page recorded by Qt's own picture format, for
        // comparison: it shapes and stores every text with its font.
        const double pictureMs = Fastest([&] {
            QPicture record;
            QPainter painter(&record);
            QPainterCanvas canvas(painter, 600, 600);
            print.PaintPageScaled(1, canvas, QRect(QPoint(0, 0), frame.size()), 6.25, 6.25);
        });
        // The renderer's own work: the calls it makes, logged without drawing.
        QMap<QString, int> counts;
        const double logMs = Fastest([&] {
            RecordingCanvas canvas(QRect(QPoint(0, 0), frame.size()), 600, 600);
            print.PaintPageScaled(1, canvas, QRect(QPoint(0, 0), frame.size()), 6.25, 6.25);
            counts.clear();
            for (const auto &call : canvas.Calls())
                ++counts[call.Name];
        });
        std::printf("page of 500 cells: %6.2f ms per 600-dpi page image recorded (%d calls; %.2f ms recorded in screen "
                    "pixels as the print loop does, %.2f ms as a QPicture), %6.2f ms logging its calls (",
                    recordMs, recordCalls, screenRecordMs, pictureMs, logMs);
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            std::printf(" %s %d", qPrintable(it.key()), it.value());
        std::printf(" )\n");
        PrintDevice::Select(PrintDevice::PdfFile(dir.filePath(QStringLiteral("page.pdf"))));
        print.SetShowProgress(false);
        print.InvalidatePages();
        const double pdfMs = Fastest([&] { print.RunPrintJob(); });
        // Straight onto the PDF's 600-dpi canvas: every line and glyph at the
        // printer's scale.
        print.SetDirectToPrinter(true);
        const double directMs = Fastest([&] { print.RunPrintJob(); });
        std::printf("page of 500 cells: %6.2f ms per 600-dpi page image (rasterised, %dx%d, of which %.2f ms clearing it; "
                    "%.2f ms with text images), %6.2f ms per PDF page, %6.2f ms per PDF page drawn directly (%d pages)\n",
                    imageMs, image.width(), image.height(), clearMs, textImagesMs, pdfMs / std::max(1, print.PageCount()),
                    directMs / std::max(1, print.PageCount()), print.PageCount());
        PrintDevice::Select(nullptr);
    }
    return 0;
}
