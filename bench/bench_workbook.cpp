// Exporting and importing a workbook of 100,000 styled cells (10,000 rows of
// 10 columns; every cell has a text, an alignment, a fill, a number format,
// and every other row a frame; the first column has a bold font of its own).
//
// Prints:
//   export: the time of ExportToExcel (the fastest of three rounds), and its
//           ratio to libxlsxwriter writing the same cells with the same
//           formats directly (the floor: the work the export cannot avoid);
//   import: the time of ImportFromExcel of that workbook into a sheet,
//           measured side by side with LibreOffice loading the same file in
//           a process that is already running (loadComponentFromURL alone,
//           through python3-uno), the two taking turns round by round:
//           min / median / max of each and the ratio of the medians; and the
//           time of our reader alone;
//   the older anchor: LibreOffice converting the file to CSV in a process of
//           its own (mostly its start-up), timed once after a warm-up run;
//   workbooks that once cost far more than they hold: two cells at A1 and
//           P1048576, and 65,536 and 300,000 disjoint merges: the import's
//           time and the cell objects it made; one formula of 8,000
//           characters shared by 64,000 cells (a 9 KB file) and by 1,000,000
//           (125 KB), and one of 8,192 by as many cells as a sheet holds
//           (4,194,302, four to a row; 525 KB): the import's time, the peak
//           of resident memory while it runs (each in a process of its own)
//           and the cell objects it made (targets: within 400 MB, and
//           under a minute);
//   texts as long as a cell holds: the export of 2,020 cells of 32,767
//           letters, 2,000 of them with a comment as long, beside the same
//           of control characters (escaped seven times as long): the
//           time and the peak of resident memory of each, in a process of
//           its own.
// Without soffice (or python3-uno for the warm load), or with the argument
// --no-libreoffice, LibreOffice's figures are left out; --shared-formula
// measures the shared formula's workbooks alone, --long-texts the long
// texts' exports alone.

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <xlsxwriter.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "bench/ResidentMemory.h"
#include "bench/Target.h"
#include "platform/Dpi.h"
#include "services/workbook/WorkbookExchange.h"
#include "services/workbook/WorkbookReader.h"
#include "sheet/VorGrids.h"
#include "support/zip/SharedFormulaBook.h"
#include "support/zip/ZipBuilder.h"

namespace {

constexpr int Rows = 10000;
constexpr int Cols = 10;
constexpr int Rounds = 3;
// Rounds of the import beside LibreOffice's warm load, taken in turns.
constexpr int SideBySideRounds = 9;
// The characters of a workbook cell's text.
constexpr int XlsxCellLimit = 32767;

TColor Fill(int r)
{
    return TColor(0xF0F0F0 - (r % 5) * 0x080808);
}

QString CellText(int r, int c)
{
    return c == 0 ? QStringLiteral("第%1行").arg(r + 1) : QString::number((r * 7 + c) % 1000 + 0.25);
}

void BuildSheet(TVorGrid &grid)
{
    grid.SetCols(Cols);
    grid.SetRows(Rows);
    grid.BeginUpdate();
    for (int r = 0; r < Rows; ++r) {
        for (int c = 0; c < Cols; ++c) {
            TCellInfo &cell = *grid.EnsureCell(r, c);
            cell.SetText(CellText(r, c));
            cell.SetHorAlignment(c == 0 ? taLeftJustify : taRightJustify);
            cell.SetBackColor(Fill(r));
            cell.SetValueType(c == 0 ? vtString : vtFloat);
            cell.SetBottomFrame(r % 2 == 0);
            if (c == 0) {
                FontData font = grid.GetFont();
                font.Style = fsBold;
                cell.SetFont(font);
            }
        }
    }
    grid.EndUpdate();
}

// libxlsxwriter colours are 0xRRGGBB.
lxw_color_t Rgb(TColor bgr)
{
    return lxw_color_t(((bgr & 0xFF) << 16) | (bgr & 0xFF00) | ((bgr >> 16) & 0xFF));
}

// The same cells and looks, written by libxlsxwriter directly: one format
// per look, made once.
void WriteDirectly(const QString &path, const FontData &font)
{
    lxw_workbook *workbook = workbook_new(QFile::encodeName(path).constData());
    lxw_worksheet *ws = workbook_add_worksheet(workbook, nullptr);
    const QByteArray fontName = font.Name.toUtf8();
    QHash<int, lxw_format *> formats;
    worksheet_set_column(ws, 0, Cols - 1, 7.86, nullptr);
    for (int r = 0; r < Rows; ++r) {
        worksheet_set_row(ws, lxw_row_t(r), 13.5, nullptr);
        for (int c = 0; c < Cols; ++c) {
            const int key = (c == 0 ? 1 : 0) | (r % 5) << 1 | (r % 2) << 4;
            lxw_format *&format = formats[key];
            if (!format) {
                format = workbook_add_format(workbook);
                format_set_font_name(format, fontName.constData());
                format_set_font_size(format, font.Size);
                format_set_font_color(format, 0);
                if (c == 0)
                    format_set_bold(format);
                format_set_align(format, c == 0 ? LXW_ALIGN_LEFT : LXW_ALIGN_RIGHT);
                format_set_align(format, LXW_ALIGN_VERTICAL_CENTER);
                format_set_num_format(format, c == 0 ? "@" : "0.00");
                format_set_pattern(format, LXW_PATTERN_SOLID);
                format_set_bg_color(format, Rgb(Fill(r)));
                if (r % 2 == 0) {
                    format_set_bottom(format, LXW_BORDER_THIN);
                    format_set_bottom_color(format, 0);
                }
            }
            if (c == 0)
                worksheet_write_string(ws, lxw_row_t(r), lxw_col_t(c), CellText(r, c).toUtf8().constData(), format);
            else
                worksheet_write_number(ws, lxw_row_t(r), lxw_col_t(c), (r * 7 + c) % 1000 + 0.25, format);
        }
    }
    workbook_close(workbook);
}

// Milliseconds of the fastest of the rounds.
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

// Milliseconds of LibreOffice converting the workbook to CSV; negative
// without soffice.
double LibreOfficeMs(const QString &workbook, const QString &folder)
{
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        return -1;
    const QString profile = QStringLiteral("-env:UserInstallation=file://") + QDir(folder).filePath("profile");
    auto convert = [&] {
        QProcess process;
        process.start(soffice, {profile, QStringLiteral("--headless"), QStringLiteral("--norestore"),
                                QStringLiteral("--convert-to"), QStringLiteral("csv"), QStringLiteral("--outdir"),
                                folder, workbook});
        process.waitForFinished(600000);
    };
    convert(); // the profile's first start
    QElapsedTimer timer;
    timer.start();
    convert();
    return timer.nsecsElapsed() / 1e6;
}

// The driver of a running LibreOffice: it connects through the pipe, then
// loads each file named on a line of its input and answers the milliseconds
// loadComponentFromURL took (the document is closed untimed).
const char WarmDriver[] = R"(import sys, time
import uno
from com.sun.star.beans import PropertyValue
local = uno.getComponentContext()
resolver = local.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", local)
context = None
for attempt in range(1200):
    try:
        context = resolver.resolve("uno:pipe,name=%s;urp;StarOffice.ComponentContext" % sys.argv[1])
        break
    except Exception:
        time.sleep(0.1)
if context is None:
    print("none", flush=True)
    sys.exit(1)
desktop = context.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", context)
hidden = PropertyValue()
hidden.Name = "Hidden"
hidden.Value = True
print("ready", flush=True)
for line in sys.stdin:
    url = line.strip()
    if not url:
        break
    start = time.perf_counter()
    document = desktop.loadComponentFromURL(url, "_blank", 0, (hidden,))
    elapsed = (time.perf_counter() - start) * 1000
    document.close(True)
    print("%.3f" % elapsed, flush=True)
)";

// LibreOffice headless in a process of its own, started once, and the
// Python driver that times its loads.
class TWarmOffice
{
public:
    explicit TWarmOffice(const QString &folder)
    {
        const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
        // python3-uno is installed for the system's Python.
        QString python = QStringLiteral("/usr/bin/python3");
        if (!QFile::exists(python))
            python = QStandardPaths::findExecutable(QStringLiteral("python3"));
        if (soffice.isEmpty() || python.isEmpty())
            return;
        const QString pipe = QStringLiteral("vorbench%1").arg(QCoreApplication::applicationPid());
        m_office.start(soffice, {QStringLiteral("-env:UserInstallation=file://") + QDir(folder).filePath("warm"),
                                 QStringLiteral("--headless"), QStringLiteral("--invisible"),
                                 QStringLiteral("--norestore"), QStringLiteral("--nologo"),
                                 QStringLiteral("--accept=pipe,name=%1;urp;StarOffice.ComponentContext").arg(pipe)});
        if (!m_office.waitForStarted(60000))
            return;
        const QString script = QDir(folder).filePath(QStringLiteral("warm.py"));
        QFile file(script);
        if (!file.open(QIODevice::WriteOnly))
            return;
        file.write(WarmDriver);
        file.close();
        m_driver.start(python, {script, pipe});
        m_ready = m_driver.waitForStarted(60000) && ReadLine(180000) == "ready";
    }
    ~TWarmOffice()
    {
        if (m_driver.state() != QProcess::NotRunning) {
            m_driver.closeWriteChannel();
            if (!m_driver.waitForFinished(10000))
                m_driver.kill();
            m_driver.waitForFinished();
        }
        // The office this benchmark started, and no other.
        if (m_office.state() != QProcess::NotRunning) {
            m_office.terminate();
            if (!m_office.waitForFinished(10000))
                m_office.kill();
            m_office.waitForFinished();
        }
    }
    bool Ready() const { return m_ready; }

    // Milliseconds of one load; negative when it failed.
    double Load(const QString &path)
    {
        if (!m_ready)
            return -1;
        m_driver.write(QUrl::fromLocalFile(path).toEncoded() + '\n');
        const QByteArray answer = ReadLine(600000);
        bool ok = false;
        const double ms = answer.toDouble(&ok);
        if (!ok)
            m_ready = false;
        return ok ? ms : -1;
    }

private:
    QByteArray ReadLine(int timeoutMs)
    {
        QElapsedTimer timer;
        timer.start();
        while (!m_driver.canReadLine()) {
            if (m_driver.state() == QProcess::NotRunning || timer.elapsed() > timeoutMs)
                return QByteArray();
            m_driver.waitForReadyRead(1000);
        }
        return m_driver.readLine().trimmed();
    }

    QProcess m_office;
    QProcess m_driver;
    bool m_ready = false;
};

struct TSpread
{
    double Min = 0, Median = 0, Max = 0;
};

TSpread SpreadOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    if (values.empty())
        return {};
    const size_t n = values.size();
    const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return TSpread{values.front(), median, values.back()};
}

// A workbook of one sheet around the worksheet's body.
void WriteSheetXml(const QString &path, const QByteArray &body)
{
    const QByteArray package = StoredZip({
        {"_rels/.rels", "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                        "<Relationship Id=\"r\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                        "relationships/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
        {"xl/workbook.xml", "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                            "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                            "<sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"r1\"/></sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels",
         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"r1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
         "worksheet\" Target=\"worksheets/sheet1.xml\"/></Relationships>"},
        {"xl/worksheets/sheet1.xml",
         "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">" + body + "</worksheet>"},
    });
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(package);
}

// Workbooks that once made the import work in proportion to the sheet's
// extent or to the square of their merges: two cells far apart, and count
// disjoint merges of two cells, five to a row of ten columns.
void WriteSparse(const QString &path)
{
    WriteSheetXml(path, "<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"
                        "<row r=\"1048576\"><c r=\"P1048576\"><v>2</v></c></row></sheetData>");
}

void WriteMerges(const QString &path, int count)
{
    QByteArray body = "<sheetData/><mergeCells>";
    for (int i = 0; i < count; ++i) {
        const QByteArray row = QByteArray::number(i / 5 + 1);
        const char first = char('A' + i % 5 * 2);
        body += "<mergeCell ref=\"" + QByteArray(1, first) + row + ':' + QByteArray(1, char(first + 1)) + row + "\"/>";
    }
    body += "</mergeCells>";
    WriteSheetXml(path, body);
}

qint64 CellObjects(const TCustomVorGrid &grid)
{
    qint64 count = 0;
    for (int r = 0; r < grid.GetRows(); ++r)
        for (int c = 0; c < grid.GetCols(); ++c)
            count += grid.GetCell(r, c) ? 1 : 0;
    return count;
}

// What a shared formula costs: each cell's formula is made only when the
// cell takes it, and what sharing adds to the sheet's formulas has a
// budget. Each workbook is imported in a process of its own, so that its
// peak of resident memory is its own.
struct TShared
{
    int Cells;
    int Characters;
    int Columns;
};
// The last: as many cells as a sheet holds (4,194,304 with A1 and the
// master at B1), four to a row.
const TShared SharedBooks[] = {{64000, 8000, 1}, {1000000, 8000, 1}, {4194302, 8192, 4}};

void SharedFormulaImport(const QTemporaryDir &folder, const TShared &shared)
{
    const QString path = folder.filePath(QStringLiteral("shared%1.xlsx").arg(shared.Cells));
    const QByteArray bytes = SharedFormulaWorkbook(shared.Cells, shared.Characters, shared.Columns);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    file.close();
    const bool peak = ResetResidentPeak();
    const long long before = StatusKilobytes("VmRSS");
    QElapsedTimer timer;
    timer.start();
    qint64 formulas = 0, cut = 0, objects = 0;
    double ms = 0;
    {
        TVorGrid target;
        const TWorkbookImportResult result = ImportWorkbook(target, path);
        ms = timer.nsecsElapsed() / 1e6;
        cut = result.Cut.Count();
        objects = CellObjects(target);
        for (int r = 0; r < target.GetRows(); ++r)
            for (int c = 1; c < target.GetCols(); ++c)
                if (const TCellInfo *cell = target.GetCell(r, c))
                    formulas += cell->GetText().startsWith(u'=') ? 1 : 0;
        if (!result.Whole)
            std::fprintf(stderr, "shared formula import: %s\n", qPrintable(result.Error));
    }
    const long long highWater = StatusKilobytes("VmHWM");
    // Within memory a department's machine has, and a wait of seconds, not
    // of minutes.
    const TTarget memoryTarget{TTarget::AtMost, 400, " MB"};
    const TTarget timeTarget{TTarget::Under, 60000, " ms"};
    std::printf("a formula of %d characters shared by %d cells (%.1f KB): import %.1f ms, resident peak "
                "%s%.1f MB (%.1f MB before), %lld cell objects, %lld cells took a formula, %lld reported cut "
                "(peak %s, import %s)\n",
                shared.Characters, shared.Cells, bytes.size() / 1024.0, ms, peak ? "" : "since start ",
                highWater / 1024.0, before / 1024.0, static_cast<long long>(objects), static_cast<long long>(formulas),
                static_cast<long long>(cut), memoryTarget.Verdict(highWater / 1024.0).c_str(),
                timeTarget.Verdict(ms).c_str());
}

void SharedFormulaImports()
{
    for (size_t i = 0; i < std::size(SharedBooks); ++i) {
        // The child writes to the same output: what came before goes first.
        std::fflush(stdout);
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--shared-formula-book"), QString::number(i)});
        if (!child.waitForFinished(-1) || child.exitCode() != 0)
            std::fprintf(stderr, "shared formula import %zu did not finish\n", i);
    }
}

// Texts as long as a workbook cell holds: 2,020 cells of 32,767 characters,
// 2,000 of them with a comment as long, each text its own; of plain
// letters, and of control characters, which the workbook holds as escapes
// seven times their length ("_x0001_"). The export of each in a process of
// its own: its time and the peak of resident memory while it runs (the
// sheet's own texts are there before it starts).
constexpr int LongTextRows = 101;
constexpr int LongTextCols = 20;
constexpr int LongTextComments = 2000;

QString LongText(int index, bool control)
{
    QString text(XlsxCellLimit, Qt::Uninitialized);
    // Control characters other than tab and line feed, which XML holds.
    static const char16_t controls[] = {1, 2, 3, 4, 5, 6, 7, 8, 11, 12, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24};
    for (qsizetype i = 0; i < text.size(); ++i)
        text[i] = control ? QChar(controls[(i + index) % std::size(controls)]) : QChar(char16_t(u'a' + (i + index) % 26));
    // Every text differs from the others at its start.
    const QString number = QString::number(index);
    for (qsizetype i = 0; i < number.size(); ++i)
        text[i] = control ? QChar(controls[number[i].unicode() - u'0']) : number[i];
    return text;
}

void LongTextExport(const QTemporaryDir &folder, bool control)
{
    TVorGrid grid;
    grid.SetCols(LongTextCols);
    grid.SetRows(LongTextRows);
    grid.BeginUpdate();
    for (int r = 0; r < LongTextRows; ++r)
        for (int c = 0; c < LongTextCols; ++c) {
            const int index = r * LongTextCols + c;
            TCellInfo &cell = *grid.EnsureCell(r, c);
            cell.SetText(LongText(index, control));
            if (index < LongTextComments)
                cell.SetHint(LongText(index + 7, control));
        }
    grid.EndUpdate();
    const QString path = folder.filePath(QStringLiteral("long.xlsx"));
    const bool peak = ResetResidentPeak();
    const long long before = StatusKilobytes("VmRSS");
    QElapsedTimer timer;
    timer.start();
    const TWorkbookExportResult result = ExportWorkbook(grid, path);
    const double ms = timer.nsecsElapsed() / 1e6;
    const long long highWater = StatusKilobytes("VmHWM");
    if (!result.Saved)
        std::fprintf(stderr, "long texts: %s\n", qPrintable(result.Error));
    std::printf("export of %d cells of %d %s, %d with a comment as long: %.1f ms, resident peak %s%.1f MB "
                "(%.1f MB before), file %.1f MB, %lld reported cut\n",
                LongTextRows * LongTextCols, XlsxCellLimit, control ? "control characters" : "letters",
                LongTextComments, ms, peak ? "" : "since start ", highWater / 1024.0, before / 1024.0,
                QFileInfo(path).size() / 1048576.0, static_cast<long long>(result.Cut.Count()));
}

void LongTextExports()
{
    for (const char *kind : {"letters", "control"}) {
        std::fflush(stdout);
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--long-texts-book"), QString::fromLatin1(kind)});
        if (!child.waitForFinished(-1) || child.exitCode() != 0)
            std::fprintf(stderr, "long text export (%s) did not finish\n", kind);
    }
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ScreenDpi::SetOverride(96, 96);
    QTemporaryDir folder;
    const QString exported = folder.filePath(QStringLiteral("exported.xlsx"));
    const QString direct = folder.filePath(QStringLiteral("direct.xlsx"));
    const bool office = !QCoreApplication::arguments().contains(QStringLiteral("--no-libreoffice"));
    const QStringList arguments = QCoreApplication::arguments();
    const qsizetype book = arguments.indexOf(QStringLiteral("--shared-formula-book"));
    if (book >= 0 && book + 1 < arguments.size()) {
        const size_t index = arguments[book + 1].toUInt();
        if (index < std::size(SharedBooks))
            SharedFormulaImport(folder, SharedBooks[index]);
        return 0;
    }
    if (arguments.contains(QStringLiteral("--shared-formula"))) {
        SharedFormulaImports();
        return 0;
    }
    const qsizetype longTexts = arguments.indexOf(QStringLiteral("--long-texts-book"));
    if (longTexts >= 0 && longTexts + 1 < arguments.size()) {
        LongTextExport(folder, arguments[longTexts + 1] == QLatin1String("control"));
        return 0;
    }
    if (arguments.contains(QStringLiteral("--long-texts"))) {
        LongTextExports();
        return 0;
    }

    TVorGrid grid;
    BuildSheet(grid);
    const double exportMs = Fastest([&] {
        if (!ExportToExcel(grid, exported))
            std::fprintf(stderr, "export failed\n");
    });
    const double floorMs = Fastest([&] { WriteDirectly(direct, grid.GetFont()); });

    const auto importOnce = [&] {
        QElapsedTimer timer;
        timer.start();
        TVorGrid target;
        if (!ImportFromExcel(target, exported))
            std::fprintf(stderr, "import failed\n");
        return timer.nsecsElapsed() / 1e6;
    };
    // Side by side: a warm-up of each, then turns.
    std::unique_ptr<TWarmOffice> warm;
    if (office)
        warm = std::make_unique<TWarmOffice>(folder.path());
    importOnce();
    if (warm && warm->Ready())
        warm->Load(exported);
    std::vector<double> importTimes, officeTimes;
    for (int round = 0; round < SideBySideRounds; ++round) {
        importTimes.push_back(importOnce());
        if (warm && warm->Ready()) {
            const double ms = warm->Load(exported);
            if (ms >= 0)
                officeTimes.push_back(ms);
        }
    }
    warm.reset();

    const double readMs = Fastest([&] {
        auto workbook = TReadWorkbook::Open(exported);
        TReadWorksheet &ws = *workbook->Sheets(1);
        qsizetype characters = 0;
        for (int r = 1; r <= Rows; ++r)
            for (int c = 1; c <= Cols; ++c)
                characters += ws.Cells(r, c).Value().size();
        if (characters == 0)
            std::fprintf(stderr, "nothing read\n");
    });
    const double csvMs = office ? LibreOfficeMs(exported, folder.path()) : -1;

    const TSpread ours = SpreadOf(importTimes);
    std::printf("workbook of %d styled cells (%d rows x %d columns)\n", Rows * Cols, Rows, Cols);
    const TTarget exportTarget{TTarget::AtMost, 1.5, "x"};
    std::printf("export: %8.1f ms   libxlsxwriter directly: %8.1f ms   ratio %.2f (%s)\n", exportMs, floorMs,
                exportMs / floorMs, exportTarget.Verdict(exportMs / floorMs).c_str());
    std::printf("import (%d rounds, min / median / max): %.1f / %.1f / %.1f ms   (reader alone %.1f ms)\n",
                SideBySideRounds, ours.Min, ours.Median, ours.Max, readMs);
    if (!officeTimes.empty()) {
        const TSpread theirs = SpreadOf(officeTimes);
        std::printf("LibreOffice warm load, in turns with the import (%d rounds, min / median / max): "
                    "%.1f / %.1f / %.1f ms\n",
                    int(officeTimes.size()), theirs.Min, theirs.Median, theirs.Max);
        const TTarget warmTarget{TTarget::AtLeast, 1.5, "x"};
        std::printf("LibreOffice warm load beside the import, by medians: %.2f (%s)\n", theirs.Median / ours.Median,
                    warmTarget.Verdict(theirs.Median / ours.Median).c_str());
    } else {
        std::printf("LibreOffice warm load: not timed\n");
    }
    if (csvMs >= 0) {
        const TTarget csvTarget{TTarget::AtLeast, 3, "x"};
        std::printf("LibreOffice headless to CSV (a process of its own): %8.1f ms   its ratio to the import %.2f "
                    "(%s)\n",
                    csvMs, csvMs / ours.Median, csvTarget.Verdict(csvMs / ours.Median).c_str());
        std::printf("LibreOffice to CSV beside the export: %.2f\n", csvMs / exportMs);
    } else {
        std::printf("LibreOffice headless to CSV: not timed\n");
    }

    // What the workbook holds, not its extent, sets the cost.
    const QString sparse = folder.filePath(QStringLiteral("sparse.xlsx"));
    WriteSparse(sparse);
    {
        TVorGrid target;
        QElapsedTimer timer;
        timer.start();
        const bool imported = ImportFromExcel(target, sparse);
        const double ms = timer.nsecsElapsed() / 1e6;
        std::printf("A1 and P1048576 (%d x %d positions): import %.1f ms%s, %lld cell objects\n", target.GetRows(),
                    target.GetCols(), ms, imported ? "" : " (failed)", static_cast<long long>(CellObjects(target)));
    }
    for (const int count : {65536, 300000}) {
        const QString merged = folder.filePath(QStringLiteral("merges%1.xlsx").arg(count));
        WriteMerges(merged, count);
        TVorGrid target;
        QElapsedTimer timer;
        timer.start();
        const TWorkbookImportResult result = ImportWorkbook(target, merged);
        const double ms = timer.nsecsElapsed() / 1e6;
        const char *end = result.Whole ? "whole" : result.Damaged ? "damage reported" : "failed";
        std::printf("%d disjoint merges: import %.1f ms (%s), %lld cell objects, %lld merges told as not kept\n", count,
                    ms, end, static_cast<long long>(CellObjects(target)),
                    static_cast<long long>(result.Cut.Count(TCutPart::Merge)));
    }
    SharedFormulaImports();
    LongTextExports();
    return 0;
}
