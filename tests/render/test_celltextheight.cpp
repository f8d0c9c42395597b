#include <gtest/gtest.h>

#include "model/SheetModel.h"
#include "support/platform/fonts/TestFonts.h"

// Heights measured with the GB test font (黑体 9 pt: a 12-pixel cell, ASCII
// 6 pixels, ideographs 12) and the default text margins (3, 2, 4, 2).
class CellTextHeightTest : public ::testing::Test
{
protected:
    CellTextHeightTest()
    {
        sheet.SetFont(GbTestFont());
        sheet.SetCols(4);
        sheet.SetRows(6);
        sheet.SetDefaultRowHeight(18);
        for (int c = 0; c < 4; ++c)
            sheet.SetColWidth(c, 67); // 60 pixels of text: five ideographs a line
    }
    TSheetModel sheet;
};

TEST_F(CellTextHeightTest, WrappedRotatedAndVertical)
{
    const QString eleven = QStringLiteral("一二三四五六七八九十百");
    EXPECT_EQ(sheet.CalcCellTextHeight(0, 0, eleven), 2 + 3 * 12 + 2) << "three lines";
    EXPECT_EQ(sheet.CalcCellTextHeight(0, 0, QStringLiteral("一")), 18) << "never below the default height";

    TCellInfo *cell = sheet.EnsureCell(1, 0);
    cell->SetFontAngle(90);
    EXPECT_EQ(sheet.CalcCellTextHeight(1, 0, QStringLiteral("abcdef")), 2 + 36 + 2) << "the text's width, turned";

    cell->SetFontAngle(0);
    cell->SetVerticalText(true);
    cell->SetVerticalTextSpace(3);
    // An upright letter, a bracket on its side (its width, 6) and a letter,
    // with two spacings.
    EXPECT_EQ(sheet.CalcCellTextHeight(1, 0, QStringLiteral("一(二")), 2 + 12 + 3 + 6 + 3 + 12 + 2);
    cell->SetShrinkToFit(true);
    EXPECT_EQ(sheet.CalcCellTextHeight(1, 0, QStringLiteral("一(二")), 18) << "shrunk text is measured across";

    cell->SetMinAutoHeight(40);
    EXPECT_EQ(sheet.CalcCellTextHeight(1, 0, QStringLiteral("一")), 40);
}

TEST_F(CellTextHeightTest, MergedSpansAndEmptyCells)
{
    sheet.MergeCells(2, 0, 3, 0);
    sheet.SetRowHeight(3, 20);
    const QString eleven = QStringLiteral("一二三四五六七八九十百");
    // Three lines need 40; the second row gives 20 of it.
    EXPECT_EQ(sheet.CalcCellTextHeight(2, 0, eleven), 20);
    sheet.SetRowHeight(3, 60);
    EXPECT_EQ(sheet.CalcCellTextHeight(2, 0, eleven), 18) << "negative: the default height";

    sheet.SetColWidth(1, 0);
    EXPECT_EQ(sheet.CalcCellTextHeight(0, 1, eleven), 18) << "a cell without width";
    EXPECT_EQ(sheet.CalcCellTextHeight(-1, 0, eleven), 18);
    EXPECT_EQ(sheet.CalcCellTextHeight(0, 9, eleven), 18);
}

TEST_F(CellTextHeightTest, TheTallestCellDrivesTheRow)
{
    EXPECT_EQ(sheet.TallestCellCol(0), -1) << "no cell object, no automatic column";
    sheet.EnsureCell(0, 1)->SetText(QStringLiteral("一二三四五六"));
    sheet.EnsureCell(0, 2)->SetText(QStringLiteral("一二三四五六"));
    sheet.EnsureCell(0, 3)->SetText(QStringLiteral("一"));
    EXPECT_EQ(sheet.TallestCellCol(0), 1) << "the left one of two equals";
    sheet.EnsureCell(0, 3)->SetText(QStringLiteral("一二三四五六七八九十百"));
    EXPECT_EQ(sheet.TallestCellCol(0), 3);

    // A position without a cell object counts when its column sizes rows:
    // here with the tallest text the application gives it.
    sheet.GetColumn(0)->SetAutoHeight(true);
    sheet.Events().OnGetText = [](TObject *, int row, int col, QString &text) {
        if (row == 0 && col == 0)
            text = QStringLiteral("一二三四五六七八九十百一二三四五六");
    };
    EXPECT_EQ(sheet.TallestCellCol(0), 0);
}

TEST_F(CellTextHeightTest, OverridesComeFirst)
{
    sheet.Events().OnGetCellData = [](TObject *, int, int, TCellData &data) {
        data.Assign(cdTextTMargin);
        data.TextTMargin = 10;
        data.Assign(cdFontSize);
        data.FontSize = 18; // a 24-pixel cell
    };
    EXPECT_EQ(sheet.CalcCellTextHeight(0, 0, QStringLiteral("一")), 10 + 24 + 2);
}
