#include <gtest/gtest.h>

#include "platform/canvas/RecordingCanvas.h"
#include "render/CurrencyColumns.h"
#include "support/platform/fonts/TestFonts.h"

// Amounts in voucher columns, read back from the calls the recording canvas
// logged: the characters with their x, the separator lines with their colour.
namespace {

struct TDrawn
{
    QList<QPair<int, QString>> Chars; // x, character, right to left
    QList<QPair<int, TColor>> Lines;  // x, colour, right to left
};

TDrawn Draw(const TCurrencyColumns &columns, double value, const QString &text, RecordingCanvas &canvas)
{
    canvas.ClearCalls();
    DrawCurrencyDigits(canvas, columns, value, text);
    TDrawn drawn;
    for (const RecordingCanvas::Call &call : canvas.Calls()) {
        if (call.Name == QLatin1String("TextRect"))
            drawn.Chars.append({call.Point.x(), call.Text});
        else if (call.Name == QLatin1String("LineTo"))
            drawn.Lines.append({call.Point.x(), call.Pen.Color});
    }
    return drawn;
}

// A 12-pixel column grid whose lowest column ends at x = 200; the clip
// starts at x = 100, so eight columns and a few pixels fit.
TCurrencyColumns Columns()
{
    TCurrencyColumns c;
    c.Clip = MakeRect(100, 10, 198, 30);
    c.Right = 200;
    c.LineTop = 8;
    c.LineBottom = 32;
    c.TextY = 14;
    c.ColumnWidth = 12;
    c.Decimals = 2;
    return c;
}

} // namespace

TEST(CurrencyColumns, DigitsFromTheRightWithTheirLineColours)
{
    RecordingCanvas canvas;
    FontData font = GbTestFont(); // digits 6 pixels, ideographs 12
    canvas.SetFont(font);
    const TDrawn drawn = Draw(Columns(), 1234.56, "1234.56", canvas);

    // Inset of a digit: (12 - 6) / 2 + 1 = 4.
    const QList<QPair<int, QString>> chars = {{192, "6"}, {180, "5"}, {168, "4"}, {156, "3"}, {144, "2"}, {132, "1"}};
    EXPECT_EQ(drawn.Chars, chars);
    // Lines at each column's left edge: the second is the decimal line, then
    // every third the thousands line; the empty columns keep their lines up
    // to the clip's left edge (columns whose edge lies left of it get none).
    const QList<QPair<int, TColor>> lines = {{188, clSilver}, {176, clRed},    {164, clSilver}, {152, clSilver},
                                             {140, clGreen},  {128, clSilver}, {116, clSilver}, {104, clGreen}};
    EXPECT_EQ(drawn.Lines, lines);
    for (const RecordingCanvas::Call &call : canvas.CallsNamed("LineTo"))
        EXPECT_EQ(qMakePair(call.From.y(), call.Point.y()), qMakePair(8, 32));
    for (const RecordingCanvas::Call &call : canvas.CallsNamed("TextRect")) {
        EXPECT_EQ(call.Rect, Columns().Clip);
        EXPECT_EQ(call.Point.y(), 14);
    }
}

TEST(CurrencyColumns, CapitalsMasksSignsAndSymbol)
{
    RecordingCanvas canvas;
    canvas.SetFont(GbTestFont());
    TCurrencyColumns columns = Columns();
    columns.Capitals = true;
    TDrawn drawn = Draw(columns, 1234.56, "1234.56", canvas);
    QStringList shown;
    for (const auto &c : drawn.Chars)
        shown.append(c.second);
    EXPECT_EQ(shown.join(""), QStringLiteral("陆伍肆叁贰壹"));
    // The inset follows the width of "壹": (12 - 12) / 2 + 1.
    EXPECT_EQ(drawn.Chars.first().first, 189);

    columns.Capitals = false;
    columns.Mask = QLatin1Char('*');
    columns.Symbol = QStringLiteral("¥");
    drawn = Draw(columns, -5.5, "-5.50", canvas);
    shown.clear();
    for (const auto &c : drawn.Chars)
        shown.append(c.second);
    EXPECT_EQ(shown, QStringList({"*", "*", "*", "*", QStringLiteral("¥")})) << "the minus sign has a column too";

    columns.Mask = QChar();
    drawn = Draw(columns, -5.5, "-5.50", canvas);
    EXPECT_EQ(drawn.Chars.at(3), qMakePair(156, QStringLiteral("-")));
    EXPECT_EQ(drawn.Lines.size(), 8) << "the lines do not depend on what the columns hold";
}

TEST(CurrencyColumns, ZeroShowsOnlyTheLines)
{
    RecordingCanvas canvas;
    canvas.SetFont(GbTestFont());
    TCurrencyColumns columns = Columns();
    columns.Symbol = QStringLiteral("$");
    const TDrawn drawn = Draw(columns, 0, "0.00", canvas);
    EXPECT_TRUE(drawn.Chars.isEmpty());
    ASSERT_EQ(drawn.Lines.size(), 8);
    EXPECT_EQ(drawn.Lines.at(1), qMakePair(176, clRed));
}

TEST(CurrencyColumns, AColumnWidthOfZeroOrLessDrawsNothing)
{
    // The columns would never reach the left edge: nothing is drawn, and the
    // drawing ends.
    RecordingCanvas canvas;
    canvas.SetFont(GbTestFont());
    for (int width : {0, -12}) {
        TCurrencyColumns columns = Columns();
        columns.ColumnWidth = width;
        const TDrawn drawn = Draw(columns, 1234.56, "1234.56", canvas);
        EXPECT_TRUE(drawn.Chars.isEmpty());
        EXPECT_TRUE(drawn.Lines.isEmpty());
    }
}

TEST(CurrencyColumns, ColumnsLeftOfTheCellGetNoLineButTheirDigitsAreClipped)
{
    RecordingCanvas canvas;
    canvas.SetFont(GbTestFont());
    TCurrencyColumns columns = Columns();
    columns.Clip = MakeRect(170, 10, 198, 30); // room for two columns and a half
    const TDrawn drawn = Draw(columns, 12345.67, "12345.67", canvas);
    EXPECT_EQ(drawn.Lines, (QList<QPair<int, TColor>>{{188, clSilver}, {176, clRed}}));
    // The digit of the column cut by the edge is still drawn (clipped); those
    // wholly outside are not.
    ASSERT_EQ(drawn.Chars.size(), 3);
    EXPECT_EQ(drawn.Chars.at(2), qMakePair(168, QStringLiteral("5")));
}

TEST(CurrencyColumns, WithoutLinesThePointIsWritten)
{
    RecordingCanvas canvas;
    canvas.SetFont(GbTestFont());
    TCurrencyColumns columns = Columns();
    columns.LinesOn = false;
    const TDrawn drawn = Draw(columns, 12.5, "12.50", canvas);
    EXPECT_TRUE(drawn.Lines.isEmpty());
    // One pixel left of the lowest integer column's right edge.
    EXPECT_TRUE(drawn.Chars.contains(qMakePair(175, QStringLiteral("."))));
}
