// A rich-text cell printed at a 600-dpi printer's scale: runs of different
// fonts, sizes, colours and styles come out as text in their order inside
// the cell (a PDF read back with pdftotext -bbox, and its fonts with
// pdffonts), and a page image shows every run in its colour inside the
// cell's fill, with the part of a line that is taller than the cell cut off
// at the cell's text rectangle, at the print zoom of 100 % (laid out at the
// printer's resolution) and at another zoom (laid out unzoomed and
// stretched).

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cmath>

#include "model/SheetModel.h"
#include "platform/canvas/Canvas.h"
#include "platform/print/PrintDevice.h"
#include "print/VorPrint.h"
#include "richtext/CellRichEdit.h"
#include "ToolOutput.h"

namespace {

// Light yellow (0x00BBGGRR), the rich cell's fill: its pixels mark the cell
// on a page image.
constexpr TColor CellFill = TColor(0xCCFFFF);

// One line of four runs: bold red sans, larger italic blue serif,
// underlined green monospace, and a magenta run so large that its
// descenders reach below the cell's bottom (a line taller than the cell is
// still printed when it is the first).
const char RichText[] = "{\\rtf1\\ansi\\ansicpg936\\deff0"
                        "{\\fonttbl{\\f0 Liberation Sans;}{\\f1 Liberation Serif;}{\\f2 Liberation Mono;}}"
                        "{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;\\red0\\green128\\blue0;"
                        "\\red255\\green0\\blue255;}"
                        "\\pard\\f0\\fs20\\cf1\\b Alpha\\b0  \\f1\\fs28\\cf2\\i Beta\\i0  "
                        "\\f2\\fs20\\cf3\\ul Gamma\\ulnone  \\f0\\fs44\\cf4 gjy\\par}";

enum class TInk : quint8 { None, Red, Blue, Green, Magenta };

TInk InkOf(QRgb p)
{
    const int r = qRed(p), g = qGreen(p), b = qBlue(p);
    if (r > 200 && b > 200 && g < 70)
        return TInk::Magenta;
    if (r > 200 && g < 70 && b < 70)
        return TInk::Red;
    if (b > 200 && r < 70 && g < 70)
        return TInk::Blue;
    if (g > 100 && r < 50 && b < 50)
        return TInk::Green;
    return TInk::None;
}

class PrintRichText : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InstallCellRichEditFactory();
        sheet.SetGridType(gtExcel);
        sheet.SetRows(3);
        sheet.SetCols(3);
        sheet.SetColWidth(0, 90);
        sheet.SetColWidth(1, 230);
        sheet.SetColWidth(2, 90);
        sheet.SetRowHeight(0, 30);
        sheet.SetRowHeight(1, 34);
        sheet.SetRowHeight(2, 30);
        // Neighbours whose texts hug the rich cell's edges.
        const auto neighbour = [&](int row, int col, const char *text, TAlignment hor, TVerAlignment ver) {
            TCellInfo *cell = sheet.EnsureCell(row, col);
            cell->SetText(QString::fromLatin1(text));
            cell->SetHorAlignment(hor);
            cell->SetVerAlignment(ver);
        };
        neighbour(0, 1, "Above", taCenter, vtaBottom);
        neighbour(2, 1, "Below", taCenter, vtaTop);
        neighbour(1, 0, "Left", taRightJustify, vtaTop);
        neighbour(1, 2, "Right", taLeftJustify, vtaTop);
        TCellInfo *rich = sheet.EnsureCell(1, 1);
        rich->SetCellType(ctRichEdit);
        rich->SetRichTextBytes(QByteArray(RichText));
        rich->SetBackColor(CellFill);
        print.SetSheet(&sheet);
        print.SetShowProgress(false);
        print.SetHorzAutoCenter(false);
    }
    void TearDown() override
    {
        PrintDevice::Select(nullptr);
        TSheetModel::SetCellRichEditFactory(nullptr);
    }

    TSheetModel sheet;
    TVorPrint print;
};

struct TBox
{
    double XMin = 0, YMin = 0, XMax = 0, YMax = 0;
};

} // namespace

TEST_F(PrintRichText, RunsPrintToPdfInTheirOrderFontsAndStylesInsideTheCell)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("pdffonts")).isEmpty())
        GTEST_SKIP() << "pdftotext or pdffonts (poppler-utils) not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString pdf = dir.filePath(QStringLiteral("rich.pdf"));
    // Straight onto the printer's 600-dpi canvas: the rich text is laid out
    // at the printer's resolution.
    print.SetDirectToPrinter(true);
    PrintDevice::Select(PrintDevice::PdfFile(pdf));
    ASSERT_EQ(print.PageCount(), 1);
    print.RunPrintJob();
    PrintDevice::Select(nullptr);
    ASSERT_EQ(print.GetJobResult(), TPrintJobResult::Printed);

    const QString html = ToolOutput(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    static const QRegularExpression wordPattern(QStringLiteral(
        "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>"));
    QMap<QString, TBox> words;
    QStringList order;
    for (auto it = wordPattern.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        words.insert(m.captured(5), {m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(),
                                     m.captured(4).toDouble()});
        order << m.captured(5);
    }
    for (const char *name : {"Above", "Below", "Left", "Right", "Alpha", "Beta", "Gamma", "gjy"})
        ASSERT_TRUE(words.contains(QString::fromLatin1(name))) << name << " missing from: " << order.join(' ').toStdString();
    // The runs' words are the rich cell's, in the order of its text.
    const qsizetype alpha = order.indexOf(QStringLiteral("Alpha"));
    ASSERT_LT(alpha + 3, order.size());
    EXPECT_EQ(order.mid(alpha, 4), QStringList({"Alpha", "Beta", "Gamma", "gjy"}));

    // The cell lies between its neighbours' texts (points; y grows downwards).
    const double left = words["Left"].XMax;
    const double right = words["Right"].XMin;
    const double top = words["Above"].YMax;
    const double bottom = words["Below"].YMin;
    // The column is 230 px = 172.5 pt; the neighbours' texts sit within
    // their margins of the cell's edges.
    EXPECT_NEAR(right - left, 172.5, 6);
    for (const char *name : {"Alpha", "Beta", "Gamma"}) {
        SCOPED_TRACE(name);
        const TBox &w = words[QString::fromLatin1(name)];
        EXPECT_GT(w.XMin, left);
        EXPECT_LT(w.XMax, right);
        EXPECT_GT(w.YMin, top);
        EXPECT_LT(w.YMax, bottom);
    }
    // Left to right on one line, each run after the one before.
    EXPECT_LT(words["Alpha"].XMax, words["Beta"].XMin);
    EXPECT_LT(words["Beta"].XMax, words["Gamma"].XMin);
    EXPECT_LT(words["Gamma"].XMax, words["gjy"].XMin);
    EXPECT_LT(words["gjy"].XMax, right);
    // Alpha starts at the cell's left text margin, not somewhere inside.
    EXPECT_LT(words["Alpha"].XMin - left, 10);
    // The larger run is taller.
    EXPECT_GT(words["Beta"].YMax - words["Beta"].YMin, 1.2 * (words["Alpha"].YMax - words["Alpha"].YMin));

    // Each run kept its typeface and style.
    const QString fonts = ToolOutput(QStringLiteral("pdffonts"), {pdf});
    EXPECT_TRUE(fonts.contains(QStringLiteral("LiberationSans-Bold"))) << fonts.toStdString();
    EXPECT_TRUE(fonts.contains(QStringLiteral("LiberationSerif-Italic"))) << fonts.toStdString();
    EXPECT_TRUE(fonts.contains(QStringLiteral("LiberationMono"))) << fonts.toStdString();
}

class PrintRichTextImage : public PrintRichText, public ::testing::WithParamInterface<int>
{
};

TEST_P(PrintRichTextImage, RunsShowInTheirColoursInOrderAndAreClippedToTheCell)
{
    print.SetPrintZoom(GetParam());
    PrintDevice::Select(std::make_unique<RecordingPrintDevice>(600));
    ASSERT_EQ(print.PageCount(), 1);
    const double scale = 600.0 / 96;
    // The sheet's corner sits at the image's; the rest of the page is cut off.
    const int zoom = sheet.GetZoomPercent();
    QImage image(int(410 * zoom / 100 * scale) + 40, int(100 * zoom / 100 * scale) + 40,
                 QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        QPainterCanvas canvas(painter, 600, 600);
        print.PaintPageScaled(1, canvas, QRect(QPoint(0, 0), print.PageFrame().size()), scale, scale);
    }

    // The cell: the box of its fill.
    const QRgb fill = qRgb(255, 255, 204);
    QRect cell;
    struct TInkPixels
    {
        qint64 Count = 0;
        qint64 SumX = 0;
        QRect Box;
    };
    QMap<TInk, TInkPixels> inks;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = line[x] | 0xFF000000u;
            if (p == (fill | 0xFF000000u))
                cell |= QRect(x, y, 1, 1);
            if (const TInk ink = InkOf(p); ink != TInk::None) {
                TInkPixels &pixels = inks[ink];
                ++pixels.Count;
                pixels.SumX += x;
                pixels.Box |= QRect(x, y, 1, 1);
            }
        }
    }
    // The cell is the middle one of three columns and rows.
    const auto device = [&](int sheetPixels) { return int(sheetPixels * zoom / 100 * scale); };
    ASSERT_NEAR(cell.left(), device(90), 10);
    ASSERT_NEAR(cell.top(), device(30), 10);
    ASSERT_NEAR(cell.width(), device(230), 12);
    ASSERT_NEAR(cell.height(), device(34), 12);
    // The bottom of its text rectangle (exclusive), where the rich text is
    // cut off: the span at the print zoom less the zoomed margin, at the
    // printer's scale.
    const QRect span = sheet.CellRectForPrint(1, 1);
    const int margin = sheet.GetCell(1, 1)->GetTextBMargin() * zoom / 100;
    const int textBottom = int(std::lround((span.top() + span.height() - margin) * scale));

    for (const TInk ink : {TInk::Red, TInk::Blue, TInk::Green, TInk::Magenta}) {
        SCOPED_TRACE(int(ink));
        const TInkPixels &pixels = inks[ink];
        // Every run shows, and nothing of it outside the cell.
        EXPECT_GT(pixels.Count, 200);
        EXPECT_TRUE(cell.contains(pixels.Box)) << "ink at " << pixels.Box.x() << "," << pixels.Box.y() << " "
                                               << pixels.Box.width() << "x" << pixels.Box.height() << " outside "
                                               << cell.x() << "," << cell.y() << " " << cell.width() << "x"
                                               << cell.height();
    }
    const auto centre = [&](TInk ink) { return double(inks[ink].SumX) / qMax<qint64>(1, inks[ink].Count); };
    EXPECT_LT(centre(TInk::Red), centre(TInk::Blue));
    EXPECT_LT(centre(TInk::Blue), centre(TInk::Green));
    EXPECT_LT(centre(TInk::Green), centre(TInk::Magenta));
    // The runs share one line (the small runs' baseline lies inside the
    // cell); the large run's descenders are cut at the text rectangle's
    // bottom.
    SCOPED_TRACE(QStringLiteral("cell %1..%2, text bottom %3").arg(cell.top()).arg(cell.bottom()).arg(textBottom).toStdString());
    EXPECT_LT(inks[TInk::Red].Box.bottom(), textBottom);
    EXPECT_GT(inks[TInk::Red].Box.bottom(), inks[TInk::Magenta].Box.top());
    EXPECT_EQ(inks[TInk::Magenta].Box.bottom(), textBottom - 1);
    // The first run starts at the cell's left text margin.
    EXPECT_LT(inks[TInk::Red].Box.left() - cell.left(), int(6 * zoom / 100 * scale));
}

INSTANTIATE_TEST_SUITE_P(PrintZoom, PrintRichTextImage, ::testing::Values(100, 150),
                         [](const ::testing::TestParamInfo<int> &info) { return QString::number(info.param).toStdString(); });
