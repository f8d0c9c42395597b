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
#include <QImage>
#include <QMap>
#include <QPainter>
#include <QPicture>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>

#include "model/SheetModel.h"
#include "platform/Canvas.h"
#include "platform/Dpi.h"
#include "platform/PageRecord.h"
#include "platform/PrintDevice.h"
#include "platform/RecordingCanvas.h"
#include "print/VorPrint.h"
#include "stream/Template.h"

namespace {
constexpr int Rounds = 3;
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

    for (const int rows : {10000, 100000}) {
        if (pageOnly)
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
        PrintDevice::Select(PrintDevice::PdfFile(dir.filePath(QStringLiteral("sheet.pdf"))));
        const int pages = print.PageCount();
        const double ms = Fastest([&] { print.RunPrintJob(); });
        std::printf("pdf of 10000 rows: %d pages, %8.1f ms, %6.2f ms per page, %6.1f pages per second\n", pages, ms,
                    ms / pages, pages * 1000 / ms);
        PrintDevice::Select(nullptr);
    }

    {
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
