#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdlib>
#include <functional>

#include "ToolOutput.h"
#include "model/SheetModel.h"
#include "platform/canvas/Canvas.h"
#include "platform/print/PrintDevice.h"
#include "print/VorPrint.h"
#include "stream/Template.h"

// A template with its print settings, loaded again and printed to a PDF
// file: the pages, their size and their texts as a PDF reader sees them.
TEST(PrintToPdf, TemplatePrintsItsPagesWithSectionsAndCells)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty())
        GTEST_SKIP() << "pdftotext/pdfinfo (poppler-utils) not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());

    QByteArray file;
    {
        TSheetModel sheet;
        TVorPrint print;
        print.SetSheet(&sheet);
        sheet.SetGridType(gtExcel);
        sheet.SetRows(120);
        sheet.SetCols(4);
        for (int c = 0; c < 4; ++c)
            sheet.SetColWidth(c, 150);
        for (int r = 0; r < 120; ++r)
            sheet.EnsureCell(r, 0)->SetText(QStringLiteral("Row%1").arg(r + 1));
        sheet.EnsureCell(0, 1)->SetText(QStringLiteral("超声所见"));
        print.SetTitleRows(1);
        TTitleParams title;
        title.Text = QStringLiteral("ReportTitle");
        print.SetReportTitle(title);
        TFooterParams footer;
        footer.RightText = QStringLiteral("Page [PAGE#] of [TOTALPAGES]");
        print.SetPageFooter(footer);
        print.SetDocumentName(QStringLiteral("Ultrasound"));
        file = TTemplateWriter(sheet).SaveToBytes();
    }

    TSheetModel sheet;
    TVorPrint print;
    print.SetSheet(&sheet);
    ASSERT_TRUE(TTemplateReader(sheet).LoadFromBytes(file));
    const QString pdf = dir.filePath(QStringLiteral("report.pdf"));
    PrintDevice::Select(PrintDevice::PdfFile(pdf));
    print.SetShowProgress(false);
    const int pages = print.PageCount();
    print.RunPrintJob();
    PrintDevice::Select(nullptr);
    ASSERT_GE(pages, 2);

    const QString info = ToolOutput(QStringLiteral("pdfinfo"), {pdf});
    ASSERT_FALSE(info.isEmpty()) << "no readable PDF";
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\n").arg(pages)))) << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Page size:\\s+595(\\.\\d+)? x 84[12](\\.\\d+)? pts"))))
        << info.toStdString();
    EXPECT_TRUE(info.contains(QStringLiteral("Ultrasound")));

    for (int page = 1; page <= pages; ++page) {
        const QString text = ToolOutput(QStringLiteral("pdftotext"),
                                        {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                                         QString::number(page), QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        SCOPED_TRACE(page);
        EXPECT_TRUE(text.contains(QStringLiteral("Page %1 of %2").arg(page).arg(pages))) << text.toStdString();
        // The title row repeats on every page; the report title only on the
        // first.
        EXPECT_TRUE(text.contains(QStringLiteral("Row1 ")) || text.contains(QStringLiteral("Row1\n")));
        EXPECT_TRUE(text.contains(QStringLiteral("超声所")));
        EXPECT_EQ(text.contains(QStringLiteral("ReportTitle")), page == 1);
    }
    const QString all = ToolOutput(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    EXPECT_TRUE(all.contains(QStringLiteral("Row120")));
}

namespace {

// The top-left part (size, in its pixels) of page 1 of a PDF file as an
// image at dpi, from poppler's renderer.
QImage RenderPage(const QString &pdf, int dpi, QSize size, const QString &folder)
{
    const QString prefix = folder + QStringLiteral("/page");
    QProcess process;
    process.start(QStringLiteral("pdftoppm"),
                  {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-f"), QStringLiteral("1"),
                   QStringLiteral("-l"), QStringLiteral("1"), QStringLiteral("-W"), QString::number(size.width()),
                   QStringLiteral("-H"), QString::number(size.height()), QStringLiteral("-png"),
                   QStringLiteral("-singlefile"), pdf, prefix});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return QImage();
    return QImage(prefix + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
}

// Lines and frames (grey and black) as against the cells' yellow fill and
// the white paper.
bool IsInk(QRgb p)
{
    return qMax(qRed(p), qMax(qGreen(p), qBlue(p))) < 235;
}

bool IsFill(QRgb p)
{
    return qRed(p) > 235 && qGreen(p) > 235 && qBlue(p) < 225;
}

// Where the lines crossing a scan run: the middle of each run of ink.
QList<int> LineCentres(const std::function<QRgb(int)> &pixel, int from, int to)
{
    QList<int> centres;
    int start = -1;
    for (int i = from; i <= to; ++i) {
        const bool ink = i < to && IsInk(pixel(i));
        if (ink && start < 0)
            start = i;
        if (!ink && start >= 0) {
            centres.append((start + i - 1) / 2);
            start = -1;
        }
    }
    return centres;
}

// The longest run of positions along a line where the fill shows through
// it: where it starts and how long it is ((-1, 0) where the line is
// unbroken).
QPair<int, int> LongestBreak(const std::function<QRgb(int)> &pixel, int from, int to)
{
    QPair<int, int> longest(-1, 0);
    int start = -1;
    for (int i = from; i <= to; ++i) {
        const bool fill = i < to && IsFill(pixel(i));
        if (fill && start < 0)
            start = i;
        if (!fill && start >= 0) {
            if (i - start > longest.second)
                longest = {start, i - start};
            start = -1;
        }
    }
    return longest;
}

} // namespace

// Thin grid lines meet frames of one, two and three strokes in T-junctions,
// across the page and down it; filled cells show any gap. On paper (a PDF
// printed through page images at 600 dpi, read back by poppler) as in the
// preview at 200%, every line runs from one edge of the table to the other.
// Where the joins end a thin line one sheet pixel before a frame, the
// paper's last pixel of that line, which every line leaves out, may show;
// never more.
TEST(PrintToPdf, LinesMeetTheFramesTheyRunIntoOnPaperAsInThePreview)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty())
        GTEST_SKIP() << "pdftoppm (poppler-utils) not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TSheetModel sheet;
    TVorPrint print;
    print.SetSheet(&sheet);
    print.SetShowProgress(false);
    print.SetHorzAutoCenter(false);
    sheet.SetGridType(gtExcel);
    sheet.SetRows(5);
    sheet.SetCols(5);
    for (int c = 0; c < 5; ++c)
        sheet.SetColWidth(c, 60);
    for (int r = 0; r < 5; ++r)
        sheet.SetRowHeight(r, 24);
    for (int r = 0; r < 5; ++r) {
        for (int c = 0; c < 5; ++c) {
            TCellInfo *cell = sheet.EnsureCell(r, c);
            cell->SetBackColor(TColor(0xCCFFFF));
            // Across the page: frames of one to three strokes under rows 0
            // to 2; down it, the same right of columns 0 to 2.
            if (r <= 2) {
                cell->SetBottomFrame(true);
                cell->SetBottomFrameWidth(r + 1);
            }
            if (c <= 2) {
                cell->SetRightFrame(true);
                cell->SetRightFrameWidth(c + 1);
            }
        }
    }

    struct Case
    {
        const char *Name;
        std::function<QImage()> Image;
        int AllowedBreak; // device pixels
    };
    const Case cases[] = {
        {"printed at 600 dpi",
         [&] {
             const QString pdf = dir.filePath(QStringLiteral("lines.pdf"));
             PrintDevice::Select(PrintDevice::PdfFile(pdf));
             print.InvalidatePages();
             print.RunPrintJob();
             PrintDevice::Select(nullptr);
             // The table lies in the top-left corner of the page's frame.
             return RenderPage(pdf, 600, QSize(2800, 1600), dir.path());
         },
         1},
        {"preview at 200%",
         [&] {
             PrintDevice::Select(nullptr);
             print.InvalidatePages();
             print.PageCount();
             const QRect frame = print.PageFrame();
             QImage image(frame.size() * 2, QImage::Format_RGB32);
             image.fill(Qt::white);
             QPainter painter(&image);
             QPainterCanvas canvas(painter);
             print.PaintPageScaled(1, canvas, QRect(QPoint(0, 0), image.size()), 2, 2);
             return image;
         },
         0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        const QImage image = c.Image();
        ASSERT_FALSE(image.isNull());
        // The table: the box of its fill.
        QRect table;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (IsFill(image.pixel(x, y)))
                    table |= QRect(x, y, 1, 1);
        ASSERT_FALSE(table.isEmpty());
        const int rowMiddle = table.top() + table.height() / 10;
        const int colMiddle = table.left() + table.width() / 10;
        const QList<int> columns = LineCentres([&](int x) { return image.pixel(x, rowMiddle); }, table.left() - 2,
                                               qMin(table.right() + 3, image.width()));
        const QList<int> rows = LineCentres([&](int y) { return image.pixel(colMiddle, y); }, table.top() - 2,
                                            qMin(table.bottom() + 3, image.height()));
        ASSERT_EQ(columns.size(), 6);
        ASSERT_EQ(rows.size(), 6);
        for (const int x : columns) {
            const auto gap = LongestBreak([&](int y) { return image.pixel(x, y); }, table.top(), table.bottom());
            EXPECT_LE(gap.second, c.AllowedBreak)
                << "line down at x " << x << " broken from y " << gap.first << " for " << gap.second;
        }
        for (const int y : rows) {
            const auto gap = LongestBreak([&](int x) { return image.pixel(x, y); }, table.left(), table.right());
            EXPECT_LE(gap.second, c.AllowedBreak)
                << "line across at y " << y << " broken from x " << gap.first << " for " << gap.second;
        }
    }
}

namespace {

// The runs of ink a scan crosses: first and last position of each.
QList<QPair<int, int>> InkRuns(const std::function<QRgb(int)> &pixel, int from, int to)
{
    QList<QPair<int, int>> runs;
    int start = -1;
    for (int i = from; i <= to; ++i) {
        const bool ink = i < to && IsInk(pixel(i));
        if (ink && start < 0)
            start = i;
        if (!ink && start >= 0) {
            runs.append({start, i - 1});
            start = -1;
        }
    }
    return runs;
}

} // namespace

// Grid lines alone: inner lines end in T-junctions at the table's border and
// at the border of a merged cell (D3:D4), and cross one another inside. On
// paper at 600 dpi each line runs unbroken into the line it ends at and no
// further: the paper around the table stays white, the merged cell's inside
// stays its fill.
TEST(PrintToPdf, GridLinesMeetAndCrossOnPaperWithoutGapOrOvershoot)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty())
        GTEST_SKIP() << "pdftoppm (poppler-utils) not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TSheetModel sheet;
    TVorPrint print;
    print.SetSheet(&sheet);
    print.SetShowProgress(false);
    print.SetHorzAutoCenter(false);
    sheet.SetGridType(gtExcel);
    sheet.SetRows(5);
    sheet.SetCols(5);
    for (int c = 0; c < 5; ++c)
        sheet.SetColWidth(c, 60);
    for (int r = 0; r < 5; ++r)
        sheet.SetRowHeight(r, 24);
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 5; ++c)
            sheet.EnsureCell(r, c)->SetBackColor(TColor(0xCCFFFF));
    sheet.MergeCells(2, 3, 3, 3);
    const QString pdf = dir.filePath(QStringLiteral("grid.pdf"));
    PrintDevice::Select(PrintDevice::PdfFile(pdf));
    print.RunPrintJob();
    PrintDevice::Select(nullptr);
    ASSERT_EQ(print.GetJobResult(), TPrintJobResult::Printed);
    const QImage image = RenderPage(pdf, 600, QSize(2400, 1200), dir.path());
    ASSERT_FALSE(image.isNull());

    // The lines where they cross a scan inside the first row and the first
    // column: six each way, outer borders included.
    QRect table;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (IsFill(image.pixel(x, y)))
                table |= QRect(x, y, 1, 1);
    ASSERT_FALSE(table.isEmpty());
    const int inRow0 = table.top() + table.height() / 10;
    const int inCol0 = table.left() + table.width() / 10;
    const auto across = InkRuns([&](int x) { return image.pixel(x, inRow0); }, table.left() - 20, table.right() + 20);
    const auto down = InkRuns([&](int y) { return image.pixel(inCol0, y); }, table.top() - 20, table.bottom() + 20);
    ASSERT_EQ(across.size(), 6);
    ASSERT_EQ(down.size(), 6);
    const auto middle = [](QPair<int, int> run) { return (run.first + run.second) / 2; };
    const int left = across.front().first, right = across.back().second;
    const int top = down.front().first, bottom = down.back().second;

    // Inside the merged cell, between its left and right borders, the line
    // between its rows is not drawn.
    for (int j = 0; j < 6; ++j) {
        const int y = middle(down[j]);
        for (int x = left; x <= right; ++x) {
            const bool insideMerge = j == 3 && x > across[3].second && x < across[4].first;
            if (insideMerge)
                EXPECT_FALSE(IsInk(image.pixel(x, y))) << "line across at y " << y << " reaches into the merge at x " << x;
            else
                EXPECT_TRUE(IsInk(image.pixel(x, y))) << "line across at y " << y << " broken at x " << x;
        }
        // Nothing past the borders it ends at.
        EXPECT_FALSE(IsInk(image.pixel(left - 2, y))) << y;
        EXPECT_FALSE(IsInk(image.pixel(right + 2, y))) << y;
    }
    for (int i = 0; i < 6; ++i) {
        const int x = middle(across[i]);
        for (int y = top; y <= bottom; ++y)
            EXPECT_TRUE(IsInk(image.pixel(x, y))) << "line down at x " << x << " broken at y " << y;
        EXPECT_FALSE(IsInk(image.pixel(x, top - 2))) << x;
        EXPECT_FALSE(IsInk(image.pixel(x, bottom + 2))) << x;
    }
}

// Text a reader copies out of the PDF is the text the cells and sections
// hold: the ideographs that CJK faces draw with the glyphs of Kangxi
// radicals (人, 民, 目, 页) come back as themselves, and a radical typed as
// such comes back as the radical.
TEST(PrintToPdf, CjkCellsAndSectionsReadBackAsTheirText)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TSheetModel sheet;
    TVorPrint print;
    print.SetSheet(&sheet);
    print.SetShowProgress(false);
    sheet.SetGridType(gtExcel);
    sheet.SetRows(4);
    sheet.SetCols(2);
    sheet.SetColWidth(0, 260);
    sheet.SetColWidth(1, 260);
    const QStringList texts = {QStringLiteral("市人民医院"), QStringLiteral("项目"),
                               QStringLiteral("超声科 B超 12.5mm"), QStringLiteral("部首⼈与人"),
                               QStringLiteral("目录页码")};
    for (int i = 0; i < texts.size(); ++i)
        sheet.EnsureCell(i / 2, i % 2)->SetText(texts[i]);
    FontData bold;
    bold.Size = 14;
    bold.Style = fsBold;
    sheet.GetCell(0, 0)->SetFont(bold);
    TPageHeaderParams header;
    header.MiddleText = QStringLiteral("中间页眉");
    print.SetPageHeader(header);
    TTitleParams title;
    title.Text = QStringLiteral("人民医院超声检查报告");
    print.SetReportTitle(title);

    const QString pdf = dir.filePath(QStringLiteral("cjk.pdf"));
    PrintDevice::Select(PrintDevice::PdfFile(pdf));
    print.RunPrintJob();
    PrintDevice::Select(nullptr);
    ASSERT_EQ(print.GetJobResult(), TPrintJobResult::Printed);

    QStringList lines = ToolOutput(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}).split(QLatin1Char('\n'));
    for (QString &line : lines)
        line = line.trimmed();
    QStringList expected = texts;
    expected << header.MiddleText << title.Text;
    for (const QString &text : expected)
        EXPECT_TRUE(lines.contains(text)) << text.toStdString() << " not among: " << lines.join(" | ").toStdString();
}

namespace {

// The box of the ink of black text in an image: what is darker than light
// grey, since the thin strokes of the Song face, smoothed and unhinted where
// a reader renders the PDF, come out grey rather than black.
QRect InkBox(const QImage &image)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (qMax(qRed(line[x]), qMax(qGreen(line[x]), qBlue(line[x]))) < 160)
                box |= QRect(x, y, 1, 1);
    }
    return box;
}

} // namespace

// At a print zoom a page sizes its fonts in pixels: 8 pt at 150 % reads as
// 12 pt but is 17 px high where 12 pt is 16. The PDF draws the glyphs as
// large as the page drawn as an image, one job after another in a process
// (a layout kept for the same point size would show here).
TEST(PrintToPdf, ZoomedTextIsAsLargeAsOnTheRasterPage)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty())
        GTEST_SKIP() << "pdftoppm (poppler-utils) not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TSheetModel sheet;
    TVorPrint print;
    print.SetSheet(&sheet);
    print.SetShowProgress(false);
    sheet.SetRows(1);
    sheet.SetCols(1);
    sheet.SetColWidth(0, 300);
    sheet.SetRowHeight(0, 30);
    TCellInfo *cell = sheet.EnsureCell(0, 0);
    cell->SetText(QStringLiteral("HHHHHHHHHHHHHHHHHHHH"));

    struct Case
    {
        int Points, Zoom; // each second case: the point size of the one before, another pixel height
    };
    const Case cases[] = {{12, 100}, {8, 150}, {14, 100}, {9, 150}};
    QRect before;
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.Points << " pt at " << c.Zoom << " %");
        FontData font;
        font.Size = c.Points;
        cell->SetFont(font);
        print.SetPrintZoom(c.Zoom);

        PrintDevice::Select(nullptr);
        print.InvalidatePages();
        print.PageCount();
        QImage page(print.PageFrame().size(), QImage::Format_RGB32);
        page.fill(Qt::white);
        {
            QPainter painter(&page);
            QPainterCanvas canvas(painter);
            print.PaintPage(1, canvas, page.rect());
        }
        const QRect raster = InkBox(page);

        const QString pdf = dir.filePath(QStringLiteral("zoom%1.pdf").arg(c.Zoom));
        PrintDevice::Select(PrintDevice::PdfFile(pdf));
        print.InvalidatePages();
        print.RunPrintJob();
        PrintDevice::Select(nullptr);
        ASSERT_EQ(print.GetJobResult(), TPrintJobResult::Printed);
        const QRect printed = InkBox(RenderPage(pdf, 96, QSize(794, 1123), dir.path()));

        ASSERT_FALSE(raster.isEmpty());
        ASSERT_FALSE(printed.isEmpty());
        EXPECT_NEAR(printed.width(), raster.width(), 2) << "PDF " << printed.width() << " px wide";
        EXPECT_NEAR(printed.height(), raster.height(), 1) << "PDF " << printed.height() << " px high";
        if (c.Zoom != 100) {
            EXPECT_GT(std::abs(raster.width() - before.width()), 4) << "the pixel height does not reach the page";
        }
        before = raster;
    }
}
