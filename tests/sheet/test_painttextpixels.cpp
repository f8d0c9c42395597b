#include <gtest/gtest.h>

#include <QImage>

#include "sheet/VorGrids.h"
#include "support/platform/fonts/TestFonts.h"

// Where text and digit columns land in the back buffer: turned and vertical
// text stay inside their boxes, separator lines fall on their columns. At 96
// dpi with the test font (黑体 9 pt: a 12-pixel cell, ASCII 6 pixels wide,
// ideographs 12). Cells are 100 x 40.
namespace {

class PaintTextPixels : public ::testing::Test
{
protected:
    PaintTextPixels()
    {
        grid.SetFont(GbTestFont());
        grid.SetCols(3);
        grid.SetRows(3);
        for (int c = 0; c < 3; ++c)
            grid.SetColWidth(c, 100);
        for (int r = 0; r < 3; ++r)
            grid.SetRowHeight(r, 40);
        grid.resize(420, 240);
    }
    // The pixels of the cell's inside (its lines left out) that are not the
    // cell's white: its ink.
    QRect InkOf(int row, int col)
    {
        grid.PaintBackBuffer();
        const QRect r = grid.CellRect(row, col);
        QRect ink;
        for (int y = r.top() + 1; y < r.top() + r.height(); ++y)
            for (int x = r.left() + 1; x < r.left() + r.width(); ++x)
                if (grid.BackBuffer().pixelColor(x, y) != QColor(Qt::white))
                    ink |= QRect(x, y, 1, 1);
        return ink;
    }
    TVorGrid grid;
};

} // namespace

TEST_F(PaintTextPixels, TurnedTextStaysInItsTurnedBox)
{
    TCellInfo *cell = grid.EnsureCell(1, 1);
    cell->SetHorAlignment(taLeftJustify);
    cell->SetVerAlignment(vtaTop);
    cell->SetText(QStringLiteral("ABCDE")); // 30 x 12
    const QRect r = grid.CellRect(1, 1);
    const QRect upright = InkOf(1, 1);
    ASSERT_FALSE(upright.isEmpty());
    EXPECT_TRUE(MakeRect(r.left() + 3, r.top() + 2, r.left() + 3 + 30, r.top() + 2 + 12).contains(upright));
    EXPECT_GT(upright.width(), 20);

    // Turned by 90 degrees: a box 12 wide and 30 high from the same corner,
    // the text running upwards.
    cell->SetFontAngle(90);
    const QRect turned = InkOf(1, 1);
    ASSERT_FALSE(turned.isEmpty());
    EXPECT_TRUE(MakeRect(r.left() + 3, r.top() + 2, r.left() + 3 + 12, r.top() + 2 + 30).contains(turned));
    EXPECT_GT(turned.height(), 20);
    EXPECT_LT(turned.width(), 13);
}

TEST_F(PaintTextPixels, VerticalTextStacksItsCharacters)
{
    TCellInfo *cell = grid.EnsureCell(0, 2);
    cell->SetHorAlignment(taLeftJustify);
    cell->SetVerAlignment(vtaTop);
    cell->SetVerticalText(true);
    cell->SetVerticalTextSpace(0);
    cell->SetText(QStringLiteral("一二三"));
    const QRect r = grid.CellRect(0, 2);
    // 36 pixels of room (40 less the margins): all three in one column.
    const QRect ink = InkOf(0, 2);
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_TRUE(MakeRect(r.left() + 3, r.top() + 2, r.left() + 3 + 12, r.top() + 2 + 36).contains(ink));
    EXPECT_GT(ink.height(), 24);
}

TEST_F(PaintTextPixels, CurrencyLinesFallOnTheirColumns)
{
    grid.SetCurrencyCellWidth(12);
    grid.SetCurrencyDigits(2);
    TCellInfo *cell = grid.EnsureCell(2, 0);
    cell->SetValueType(vtCurrency);
    cell->SetText(QStringLiteral("1234.5"));
    grid.PaintBackBuffer();
    const QRect r = grid.CellRect(2, 0);
    const QImage &image = grid.BackBuffer();
    // The lowest column ends 2 pixels right of the text box widened by one:
    // 100 - 4 + 1 + 2 from the cell's left edge.
    const int right = r.left() + 99;
    const int y = r.top() + r.height() / 2;
    EXPECT_EQ(image.pixelColor(right - 12, y), ToQColor(grid.GetCurrencySeparatorColor()));
    EXPECT_EQ(image.pixelColor(right - 24, y), ToQColor(grid.GetCurrencyDecimalSeparatorColor()));
    EXPECT_EQ(image.pixelColor(right - 60, y), ToQColor(grid.GetCurrencyThousandSeparatorColor()));
    EXPECT_EQ(image.pixelColor(right - 96, y), ToQColor(grid.GetCurrencyThousandSeparatorColor()))
        << "empty columns keep their lines to the left edge";
    // Lines run over the frame box: one pixel in from the cell's top and bottom.
    EXPECT_EQ(image.pixelColor(right - 24, r.top() + 1), ToQColor(grid.GetCurrencyDecimalSeparatorColor()));
    EXPECT_EQ(image.pixelColor(right - 24, r.top() + r.height() - 1), QColor(Qt::white));
    // The digits between the lines: ink in the column of "5", none in the
    // empty columns left of "1".
    const auto inkIn = [&](int left, int rightEdge) {
        int ink = 0;
        for (int x = left + 1; x < rightEdge; ++x)
            for (int yy = r.top() + 2; yy < r.top() + r.height() - 2; ++yy)
                ink += image.pixelColor(x, yy) != QColor(Qt::white);
        return ink;
    };
    EXPECT_GT(inkIn(right - 24, right - 12), 5);
    EXPECT_EQ(inkIn(right - 84, right - 72), 0);
}
