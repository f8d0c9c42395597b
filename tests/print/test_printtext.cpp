// Printed text: placement at the preview's and a printer's scale, display
// formats, currency digit columns, turned, shrunk and vertical text, and the
// diagonal header, read back from recorded canvases.

#include <gtest/gtest.h>

#include "model/CapitalAmounts.h"
#include "model/SheetModel.h"
#include "model/TextHelpers.h"
#include "model/VorColumn.h"
#include "platform/canvas/CanvasTypes.h"
#include "platform/text/Currency.h"
#include "platform/fonts/FontMapper.h"
#include "platform/print/PrintDevice.h"
#include "platform/canvas/RecordingCanvas.h"
#include "print/PrintRenderer_p.h"
#include "print/VorPrint.h"
#include "render/TextOutput.h"

namespace {

class PrintText : public ::testing::Test
{
protected:
    PrintText()
    {
        sheet.SetGridType(gtExcel);
        sheet.SetFont(FontData()); // 宋体 9 pt
        sheet.SetCols(3);
        sheet.SetRows(4);
        for (int c = 0; c < 3; ++c)
            sheet.SetColWidth(c, 120);
        for (int r = 0; r < 4; ++r)
            sheet.SetRowHeight(r, 30);
        print.SetSheet(&sheet);
    }
    // What printing (row, col) drew, on a canvas of the scale's resolution.
    QList<RecordingCanvas::Call> Draw(int row, int col, double scale = 1.0, const char *name = "TextRect")
    {
        const int dpi = int(96 * scale);
        canvas = std::make_unique<RecordingCanvas>(QRect(0, 0, 20000, 20000), dpi, dpi);
        TPrintRenderer renderer(print, sheet, {0, 0, 0, 0, scale, scale, false});
        canvas->SetPen({sheet.GetLineColor(), 1, psSolid, pmCopy});
        if (const TCellInfo *cell = sheet.GetCell(row, col))
            renderer.DrawCell(*canvas, cell);
        else
            renderer.DrawListCell(*canvas, row, col);
        return canvas->CallsNamed(QString::fromLatin1(name));
    }
    static QStringList Texts(const QList<RecordingCanvas::Call> &calls)
    {
        QStringList texts;
        for (const auto &call : calls)
            texts << call.Text;
        return texts;
    }

    TSheetModel sheet;
    TVorPrint print;
    std::unique_ptr<RecordingCanvas> canvas;
};

} // namespace

TEST_F(PrintText, TextSitsInsideTheMarginsAtEveryScale)
{
    // Cell (1, 1): x 120..240, y 30..60; margins 3, 2, 4, 2.
    TCellInfo *cell = sheet.EnsureCell(1, 1);
    cell->SetText(QStringLiteral("abc"));
    cell->SetVerAlignment(vtaTop);
    struct Case
    {
        TAlignment Hor;
        double Scale;
    };
    for (const Case &c : {Case{taLeftJustify, 1.0}, Case{taRightJustify, 1.0}, Case{taCenter, 1.0},
                          Case{taLeftJustify, 6.25}, Case{taRightJustify, 6.25}, Case{taCenter, 6.25}}) {
        cell->SetHorAlignment(c.Hor);
        const auto texts = Draw(1, 1, c.Scale);
        ASSERT_EQ(texts.size(), 1);
        const auto scaled = [&](int v) { return int(v * c.Scale + 0.5); };
        const QRect t = MakeRect(scaled(123), scaled(32), scaled(236), scaled(58));
        const int width = canvas->TextWidth(QStringLiteral("abc"));
        // The clip is the text box one unit wider on each side.
        EXPECT_EQ(texts[0].Rect, t.adjusted(-1, 0, 1, 0)) << c.Scale;
        EXPECT_EQ(texts[0].Point.y(), t.top());
        const int x = c.Hor == taLeftJustify    ? t.left()
                      : c.Hor == taRightJustify ? RightEdge(t) - width
                                                : t.left() + (t.width() - width) / 2;
        EXPECT_EQ(texts[0].Point.x(), x) << int(c.Hor) << " at " << c.Scale;
    }
}

TEST_F(PrintText, ComputedNumbersKeepTheirDigitsButNeverLoseAnExponent)
{
    struct Case
    {
        const char *Formula;
        const char *Printed;
    };
    const Case cases[] = {
        {"=3.14159", "3.14"},
        {"=0.00000015", "1.5E-7"},
        {"=2", "2"},
    };
    TCellInfo *cell = sheet.EnsureCell(0, 0);
    cell->SetDigits(2);
    for (const Case &c : cases) {
        cell->SetText(QString::fromLatin1(c.Formula));
        sheet.RecalcFormulas(true);
        ASSERT_TRUE(cell->GetNumericResult()) << c.Formula;
        EXPECT_EQ(Texts(Draw(0, 0)), QStringList(QString::fromLatin1(c.Printed))) << c.Formula;
    }
    // A password character hides the text character by character.
    cell->SetText(QStringLiteral("secret"));
    cell->SetPasswordChar('*');
    EXPECT_EQ(Texts(Draw(0, 0)), QStringList(QStringLiteral("******")));
}

TEST_F(PrintText, CurrencyDigitsStayInTheirColumnsAtAPrintersScale)
{
    sheet.SetCurrencyCellWidth(15);
    sheet.SetCurrencyDigits(2);
    TCellInfo *cell = sheet.EnsureCell(1, 1);
    cell->SetValueType(vtCurrency);
    cell->SetPrintCurrencyLine(true);
    cell->SetText(QStringLiteral("1234.5"));
    for (double scale : {1.0, 6.25}) {
        const auto texts = Draw(1, 1, scale);
        EXPECT_EQ(Texts(texts), QStringList({"0", "5", "4", "3", "2", "1"})) << scale;
        // Columns from the right edge of the inner box (the span less its
        // 1-unit grid line): the k-th digit from the right lies in column k.
        const int right = 240 - 1;
        for (int k = 0; k < texts.size(); ++k) {
            const int colLeft = int((right - 15 * (k + 1)) * scale + 0.5);
            const int colRight = int((right - 15 * k) * scale + 0.5);
            EXPECT_GE(texts[k].Point.x(), colLeft) << scale << " digit " << k;
            EXPECT_LT(texts[k].Point.x() + canvas->TextWidth(texts[k].Text), colRight + 1) << scale << " digit " << k;
        }
        // Lines run to the left edge; the second from the right is the
        // decimal colour, the fifth the thousands colour.
        const auto lines = canvas->CallsNamed(QStringLiteral("LineTo"));
        QList<TColor> colours;
        for (const auto &line : lines)
            if (line.From.x() == line.Point.x() && line.Pen.Width == int(scale) && line.From.y() != line.Point.y())
                colours << line.Pen.Color;
        ASSERT_GE(colours.size(), 7);
        // The first vertical strokes are the cell's left and right lines.
        const QList<TColor> digitLines = colours.mid(0, colours.size());
        EXPECT_TRUE(digitLines.contains(sheet.GetCurrencyDecimalSeparatorColor()));
        EXPECT_TRUE(digitLines.contains(sheet.GetCurrencyThousandSeparatorColor()));
    }
}

TEST_F(PrintText, ATextThatIsNoAmountPrintsZeroInsteadOfStoppingThePage)
{
    // A cell object and a position of a currency column, and a position of a
    // capital-amount column, each given a text that is no number.
    TCellInfo *cell = sheet.EnsureCell(1, 0);
    cell->SetValueType(vtCurrency);
    cell->SetPrintCurrencyLine(true);
    cell->SetText(QStringLiteral("abc"));
    EXPECT_TRUE(Texts(Draw(1, 0)).isEmpty()); // an amount of 0 prints only lines
    EXPECT_FALSE(canvas->CallsNamed(QStringLiteral("LineTo")).isEmpty());

    sheet.GetColumn(2)->SetValueType(vtChineseLongCurr);
    sheet.Events().OnGetText = [](TObject *, int, int col, QString &text) {
        if (col == 2)
            text = QStringLiteral("not an amount");
    };
    QStringList printed;
    EXPECT_NO_THROW(printed = Texts(Draw(2, 2)));
    EXPECT_EQ(printed, QStringList(CurrencyToChineseLong(Currency::FromUnits(0))));
}

TEST_F(PrintText, TurnedTextOccupiesItsTurnedBox)
{
    TCellInfo *cell = sheet.EnsureCell(0, 0);
    cell->SetText(QStringLiteral("turn"));
    cell->SetFontAngle(90);
    cell->SetHorAlignment(taLeftJustify);
    cell->SetVerAlignment(vtaTop);
    const auto texts = Draw(0, 0);
    ASSERT_EQ(texts.size(), 1);
    const int w = canvas->TextWidth(QStringLiteral("turn"));
    EXPECT_EQ(texts[0].Font.Orientation, 900);
    // Output at the box's corner plus (0, text width).
    EXPECT_EQ(texts[0].Point, QPoint(3, 2 + w));
    // 360 degrees is upright.
    cell->SetFontAngle(360);
    EXPECT_EQ(Draw(0, 0).at(0).Font.Orientation, 0);
}

TEST_F(PrintText, ShrinkingStopsAtTheSmallestSizeWhateverTheSignOfTheHeight)
{
    const QString text(200, QChar(u'W'));
    for (int size : {9, -9}) {
        RecordingCanvas measure(QRect(0, 0, 100, 100), 96, 96);
        FontData font;
        font.Size = size;
        measure.SetFont(font);
        ShrinkFontToFit(measure, text, QRect(0, 0, 20, 10)); // returns: no endless loop
        EXPECT_EQ(measure.GetFont().Size, 1) << size;
    }
    TCellInfo *cell = sheet.EnsureCell(0, 0);
    cell->SetText(QStringLiteral("a text far wider than its cell"));
    cell->SetShrinkToFit(true);
    cell->SetFontAngle(45); // shrinking prints upright
    const auto texts = Draw(0, 0);
    ASSERT_EQ(texts.size(), 1);
    EXPECT_LT(FontMapper::ToQFont(texts[0].Font, 96).pixelSize(), 12); // 9 pt is 12 pixels
    EXPECT_EQ(texts[0].Font.Orientation, 0);
}

// A page shrinks its font a pixel of height at a time: first in proportion
// to the overflow, then while the text is still too wide.
TEST_F(PrintText, ShrinkingStepsInPixelsOfHeight)
{
    TCellInfo *cell = sheet.EnsureCell(0, 0);
    cell->SetShrinkToFit(true);
    cell->SetHorAlignment(taLeftJustify);
    RecordingCanvas measure(QRect(0, 0, 100, 100), 96, 96);
    const auto widthAt = [&](FontData font, int pixels) {
        font.SetPixelHeight(pixels);
        measure.SetFont(font);
        return measure.TextWidth(cell->GetText());
    };
    const int room = 120 - 3 - 4; // the text box: the cell less its margins
    for (int length = 20; length <= 48; length += 7) {
        cell->SetText(QString(length, QChar(u'W')));
        const auto texts = Draw(0, 0);
        ASSERT_EQ(texts.size(), 1);
        const int drawn = FontMapper::ToQFont(texts[0].Font, 96).pixelSize();
        const int full = widthAt(texts[0].Font, 12); // 9 pt
        ASSERT_GT(full, room - 2) << length;
        const int proportional = 12 * (room - 2) / full;
        SCOPED_TRACE(testing::Message() << length << " W: " << drawn << " px, proportional " << proportional);
        EXPECT_LE(drawn, proportional);
        EXPECT_LE(widthAt(texts[0].Font, drawn), room);
        if (drawn < proportional) {
            EXPECT_GT(widthAt(texts[0].Font, drawn + 1), room) << "stopped a pixel too early";
        }
    }
}

TEST_F(PrintText, VerticalTextStacksCharactersAtThePrintersScale)
{
    TCellInfo *cell = sheet.EnsureCell(0, 0);
    cell->SetText(QStringLiteral("一二"));
    cell->SetVerticalText(true);
    cell->SetVerticalTextSpace(0);
    cell->SetHorAlignment(taLeftJustify);
    cell->SetVerAlignment(vtaTop);
    const auto at1 = Draw(0, 0, 1.0);
    ASSERT_EQ(at1.size(), 2);
    const int h = at1[1].Point.y() - at1[0].Point.y(); // one character's height, sheet units
    EXPECT_GT(h, 0);
    const auto at6 = Draw(0, 0, 6.25);
    ASSERT_EQ(at6.size(), 2);
    // The same layout, every position taken to the printer's pixels.
    EXPECT_EQ(at6[1].Point.y() - at6[0].Point.y(), int(h * 6.25 + 0.5));
    EXPECT_EQ(at6[0].Point.x(), at6[1].Point.x());
}

TEST_F(PrintText, ADiagonalHeaderPrintsItsLineAndCornerTextsOnly)
{
    TCellInfo *cell = sheet.EnsureCell(0, 0);
    cell->SetText(QStringLiteral("never"));
    cell->SetLeftText(QStringLiteral("项目"));
    const auto texts = Draw(0, 0);
    EXPECT_EQ(Texts(texts), QStringList(QStringLiteral("项目")));
    // bdDown: the line from the top-left to the bottom-right, and the left
    // text at the bottom-left corner.
    const auto lines = canvas->CallsNamed(QStringLiteral("LineTo"));
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.last().From, QPoint(1, 1));
    EXPECT_EQ(lines.last().Point, QPoint(120, 30 - 2 + 1));
    EXPECT_EQ(texts[0].Point, QPoint(3, 30 - 2 - canvas->TextHeight(QStringLiteral("项目"))));
}

// A zoomed page keeps the pixel height of the font at the page's resolution,
// zoomed and rounded halves away (8 pt is 11 px; at 150 % 16.5, so 17),
// never the nearest whole point size (12 pt, 16 px). Cells and sections
// alike; at a printer's scale, not printing, from the screen's height
// truncated.
TEST_F(PrintText, ZoomedFontsKeepThePixelHeightOfTheirSize)
{
    struct Case
    {
        int Points, Zoom, Dpi, Pixels;
    };
    const Case cases[] = {
        {8, 150, 96, 17},   {9, 150, 96, 18},  {10, 75, 96, 10},   {11, 200, 96, 30},
        {12, 100, 96, 16},  {6, 50, 96, 4},    {8, 150, 600, 99}, // 66 px (66.67 truncated) x 1.5
    };
    TCellInfo *cell = sheet.EnsureCell(0, 0);
    cell->SetText(QStringLiteral("abc"));
    RecordingCanvas canvas(QRect(0, 0, 20000, 20000), 96, 96);
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.Points << " pt at " << c.Zoom << " % on " << c.Dpi << " dpi");
        FontData font;
        font.Size = c.Points;
        cell->SetFont(font);
        TTitleParams title = print.GetReportTitle();
        title.Text = QStringLiteral("报告");
        title.Font.Size = c.Points;
        print.SetReportTitle(title);
        print.SetPrintZoom(c.Zoom);
        const double scale = c.Dpi / 96.0;
        const auto texts = Draw(0, 0, scale);
        ASSERT_EQ(texts.size(), 1);
        EXPECT_EQ(FontMapper::ToQFont(texts[0].Font, c.Dpi).pixelSize(), c.Pixels);
        if (c.Dpi != 96)
            continue;
        canvas.ClearCalls();
        print.InvalidatePages();
        print.PaintPage(1, canvas, QRect(0, 0, 680, 1009));
        const auto sections = canvas.CallsNamed(QStringLiteral("DrawText"));
        ASSERT_EQ(sections.size(), 1);
        EXPECT_EQ(FontMapper::ToQFont(sections[0].Font, 96).pixelSize(), c.Pixels);
    }
}

// A page rounds the corners of turned text as it rounds its lengths; with
// the text set in the bottom-right corner its box decides where it starts.
TEST_F(PrintText, TurnedTextIsPlacedByThePagesRounding)
{
    TCellInfo *cell = sheet.EnsureCell(0, 0);
    cell->SetText(QStringLiteral("turn"));
    cell->SetHorAlignment(taRightJustify);
    cell->SetVerAlignment(vtaBottom);
    FontData font;
    font.Size = 10; // 13 pixels high: turned by 30 degrees a side is 6.4999... long
    cell->SetFont(font);
    int differing = 0;
    for (int angle : {30, 45, 90, 120, 150, 240, 330}) {
        cell->SetFontAngle(angle);
        const auto texts = Draw(0, 0);
        ASSERT_EQ(texts.size(), 1) << angle;
        FontData upright = texts[0].Font;
        upright.Orientation = 0;
        canvas->SetFont(upright);
        const int w = canvas->TextWidth(QStringLiteral("turn"));
        const int h = canvas->TextHeight(QStringLiteral("turn"));
        int boxW = w, boxH = h, dx = 0, dy = 0;
        PrintRotatedTextBox(boxW, boxH, angle, dx, dy);
        // The text box of cell (0, 0): x 3..116, y 2..28.
        EXPECT_EQ(texts[0].Point, QPoint(116 - boxW + dx, 28 - boxH + dy)) << angle;
        int screenW = w, screenH = h, sdx = 0, sdy = 0;
        RotatedTextBox(screenW, screenH, angle, sdx, sdy);
        differing += QPoint(screenW - sdx, screenH - sdy) != QPoint(boxW - dx, boxH - dy);
    }
    EXPECT_GT(differing, 0) << "no angle tells the two roundings apart";
}

// Whole negative numbers print as they are stored, grouped or not; the other
// whole types are grouped on a page as on the screen.
TEST_F(PrintText, WholeNegativeNumbersPrintUngrouped)
{
    struct Case
    {
        TValueType Type;
        bool Grouped;
        const char *Printed;
    };
    const Case cases[] = {
        {vtNegInt, true, "-1234567"},
        {vtNegInt, false, "-1234567"},
        {vtInteger, true, "-1,234,567"},
        {vtFloat, true, "-1,234,567.00"},
    };
    TCellInfo *cell = sheet.EnsureCell(0, 0);
    cell->SetText(QStringLiteral("-1234567"));
    TVorColumn *column = sheet.GetColumn(1);
    sheet.Events().OnGetText = [](TObject *, int, int col, QString &text) {
        if (col == 1)
            text = QStringLiteral("-1234567");
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.Type) << (c.Grouped ? " grouped" : ""));
        cell->SetValueType(c.Type);
        cell->SetThousandSept(c.Grouped);
        EXPECT_EQ(Texts(Draw(0, 0)), QStringList(QString::fromLatin1(c.Printed)));
        column->SetValueType(c.Type);
        column->SetThousandSept(c.Grouped);
        EXPECT_EQ(Texts(Draw(1, 1)), QStringList(QString::fromLatin1(c.Printed)));
    }
}

// A page's font height, not printing, is the screen's at the view scale,
// truncated at any scale but 1 (where it rounds halves away): 8 pt at 6.25
// is 66 px, not 67. While printing it is the font's own at the printer's
// resolution (67). The print zoom applies after either. Cells and sections
// alike.
TEST_F(PrintText, FontHeightsTruncateAtAViewScaleAndFollowThePrinterWhilePrinting)
{
    struct Case
    {
        int Points;
        double Scale;
        int Zoom;
        bool Printing; // directly on a 600 dpi printer
        int Pixels;
    };
    const Case cases[] = {
        {8, 1.0, 100, false, 11},  // 10.67
        {7, 1.0, 100, false, 9},   // 9.33
        {8, 6.25, 100, false, 66}, // 66.67
        {10, 1.25, 100, false, 16}, // 16.67
        {9, 2.0, 100, false, 24},
        {10, 1.25, 150, false, 24}, // 16 x 1.5
        {8, 6.25, 100, true, 67},
        {10, 6.25, 150, true, 125}, // 83 x 1.5 = 124.5
    };
    TCellInfo *cell = sheet.EnsureCell(0, 0);
    cell->SetText(QStringLiteral("abc"));
    print.SetShowProgress(false);
    print.SetDirectToPrinter(true);
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.Points << " pt at " << c.Scale << (c.Printing ? " printing" : "")
                                        << ", zoom " << c.Zoom);
        FontData font;
        font.Size = c.Points;
        cell->SetFont(font);
        TPageHeaderParams header;
        header.MiddleText = QStringLiteral("页眉");
        header.DetailFont.Size = c.Points;
        print.SetPageHeader(header);
        print.SetPrintZoom(c.Zoom);
        print.InvalidatePages();
        const int dpi = int(96 * c.Scale);
        QList<RecordingCanvas::Call> texts;
        if (c.Printing) {
            auto *device = static_cast<RecordingPrintDevice *>(PrintDevice::Select(std::make_unique<RecordingPrintDevice>(dpi)));
            print.RunPrintJob();
            ASSERT_EQ(print.GetJobResult(), TPrintJobResult::Printed);
            texts = device->Pages().at(0).Calls->Calls();
            PrintDevice::Select(nullptr);
        } else {
            RecordingCanvas page(QRect(0, 0, 20000, 20000), dpi, dpi);
            print.PaintPageScaled(1, page, QRect(0, 0, int(680 * c.Scale), int(1009 * c.Scale)), c.Scale, c.Scale);
            texts = page.Calls();
        }
        texts.removeIf([](const RecordingCanvas::Call &call) {
            return call.Name != QLatin1String("TextRect") && call.Name != QLatin1String("DrawText");
        });
        ASSERT_EQ(texts.size(), 2); // the section's text and the cell's
        for (const RecordingCanvas::Call &text : texts)
            EXPECT_EQ(text.Font.PixelsAt(dpi), c.Pixels) << text.Name.toStdString() << " " << text.Text.toStdString();
    }
}
