// Finding a text in the current column, clearing the selection, and the
// small helpers the painters and the data services share.

#include <gtest/gtest.h>

#include "model/CellInfo.h"
#include "platform/FindDialog.h"
#include "sheet/VorGrids.h"

#include <QStringList>

namespace {

class FindTest : public ::testing::Test
{
protected:
    TVorGrid grid;

    void SetUp() override
    {
        grid.SetRows(6);
        grid.SetCols(3);
        // The texts fill column 1 from row 0, one for each of the six rows. The same words come
        // back in other cases and inside a longer text, so that changing one search option changes
        // the row that is found.
        const QStringList texts{"Alpha", "beta", "ALPHA beta", "gamma", "alpha", "Beta"};
        for (int row = 0; row < texts.size(); ++row)
            grid.EnsureCell(row, 1)->SetText(texts[row]);
    }
    // Runs one "find next" from (row, 1) and answers the row it stopped at.
    int FindFrom(int row, const QString &text, bool down, bool matchCase, bool wholeWord)
    {
        // The dialog belongs to the grid and is used again by each call, so all its options are
        // set every time. Without a match the current cell stays, so a result equal to the
        // starting row means nothing was found.
        grid.SetCurrentCellQuiet(row, 1);
        TFindDialog &dialog = grid.FindDialog();
        dialog.SetFindText(text);
        dialog.SetDown(down);
        dialog.SetMatchCase(matchCase);
        dialog.SetWholeWord(wholeWord);
        dialog.FindNextClicked();
        EXPECT_EQ(grid.GetCurrentCol(), 1) << "a match moves only the row";
        return grid.GetCurrentRow();
    }
};

} // namespace

// The search leaves out the starting row and does not wrap. From row 0, "alpha" passes over
// "Alpha" itself and stops at row 2; with whole word it goes on to row 4, because "ALPHA beta"
// only contains it. Upwards from row 0 it finds nothing, although rows 2 and 4 would match.
TEST_F(FindTest, FindNextHonoursDirectionCaseAndWholeWord)
{
    struct Case
    {
        int From;
        const char *Text;
        bool Down, MatchCase, WholeWord;
        int Expected;
    };
    const Case cases[] = {
        {0, "alpha", true, false, false, 2},  // any case, contained
        {0, "alpha", true, true, false, 4},   // exact case skips "ALPHA beta"
        {0, "alpha", true, false, true, 4},   // the whole text must match
        {0, "beta", true, true, true, 1},     //
        {5, "beta", false, false, false, 2},  // upwards finds the nearest
        {5, "Alpha", false, true, true, 0},   //
        {0, "delta", true, false, false, 0},  // no match: the cell stays
        {5, "beta", true, false, false, 5},   // down from the last row: nothing
        {0, "alpha", false, false, false, 0}, // up from row 0: nothing
    };
    // One sheet serves all cases, since FindFrom sets its own starting cell.
    for (const Case &c : cases)
        EXPECT_EQ(FindFrom(c.From, c.Text, c.Down, c.MatchCase, c.WholeWord), c.Expected)
            << c.Text << " from " << c.From;
}

TEST_F(FindTest, OnGetTextIsWhatIsSearched)
{
    // Row 3 holds "gamma", so the text can be found only through the handler.
    grid.OnGetText = [](TObject *, int row, int, QString &text) {
        if (row == 3)
            text = QStringLiteral("shown only");
    };
    EXPECT_EQ(FindFrom(0, "shown", true, false, false), 3);
}

// Each row's text is asked of OnGetText once, and what is searched is the
// text a cell holds, not the text its value type shows.
TEST_F(FindTest, TheHeldTextIsSearchedThroughOnGetTextOnceARow)
{
    QStringList asked;
    grid.OnGetText = [&](TObject *, int row, int col, QString &text) {
        asked << QStringLiteral("%1,%2").arg(row).arg(col);
        text += QLatin1Char('!');
    };
    // Whole word is on, so "gamma!" matches only with the mark that the handler adds. Rows 1 to 3
    // are asked; the starting row and the rows after the match are not.
    EXPECT_EQ(FindFrom(0, "gamma!", true, true, true), 3);
    EXPECT_EQ(asked, QStringList({"1,1", "2,1", "3,1"}));

    // The handler has to go first: its "!" would keep "1234.5" from matching as a whole text.
    grid.OnGetText = nullptr;
    TCellInfo &amount = *grid.EnsureCell(4, 1);
    amount.SetText(QStringLiteral("1234.5"));
    amount.SetValueType(vtFloat);
    amount.SetDigits(2);
    amount.SetThousandSept(true);
    QString shown;
    grid.GetCellTextAt(4, 1, shown);
    ASSERT_EQ(shown, QStringLiteral("1,234.50")) << "the cell shows its formatted value";
    EXPECT_EQ(FindFrom(0, "1234.5", true, true, true), 4);
    // The loosest options are used here, and the result is still the starting row, so neither case
    // nor whole word can be the reason for the miss.
    EXPECT_EQ(FindFrom(0, "1,234.50", true, false, false), 0) << "the shown text is not searched";
}

TEST_F(FindTest, ShowFindDialogOpensTheSameDialogWithoutBlocking)
{
    grid.ShowFindDialog();
    TFindDialog *first = &grid.FindDialog();
    EXPECT_TRUE(first->isVisible());
    EXPECT_FALSE(first->isModal());
    grid.ShowFindDialog();
    // The same address shows that the second call reused the dialog.
    EXPECT_EQ(&grid.FindDialog(), first);
    first->hide();
}

TEST(ClearSelectedCells, EveryReadOnlyRuleKeepsItsCell)
{
    TVorGrid grid;
    grid.SetRows(3);
    grid.SetCols(3);
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            grid.EnsureCell(row, col)->SetText(QStringLiteral("x"));
    grid.GetCell(0, 0)->SetReadOnly(true);
    // Locked by the program, not by the cell's own flag.
    grid.OnGetReadOnly = [](TObject *, int row, int col, bool &readOnly) {
        if (row == 1 && col == 1)
            readOnly = true;
    };
    QList<QPoint> changed;
    // A QPoint takes x first, so the column comes before the row.
    grid.OnChange = [&](TObject *, int row, int col) { changed.append(QPoint(col, row)); };
    // The range covers rows 0 to 2 and columns 0 to 1: six cells, two of them locked.
    grid.SelectRange(0, 0, 2, 1);
    grid.ClearSelectedCells();
    EXPECT_EQ(grid.GetCell(0, 0)->GetText(), "x");
    EXPECT_EQ(grid.GetCell(1, 1)->GetText(), "x");
    EXPECT_EQ(grid.GetCell(1, 0)->GetText(), "");
    EXPECT_EQ(grid.GetCell(2, 1)->GetText(), "");
    EXPECT_EQ(grid.GetCell(0, 2)->GetText(), "x") << "outside the selection";
    EXPECT_FALSE(changed.contains(QPoint(0, 0)));
    EXPECT_FALSE(changed.contains(QPoint(1, 1)));
    // Any update bracket opened while clearing must have been closed again.
    EXPECT_EQ(grid.GetUpdateCount(), 0);
}

TEST(SmallOperations, FocusBlendTakesFortyPercentOfTheColour)
{
    TVorGrid grid;
    grid.SetFocusColor(0xCAB2A9);
    // Each byte is 0.4 of the given colour plus 0.6 of the focus colour. For the top byte 0.4 *
    // 240 + 0.6 * 202 = 217.2, which gives 217, or 0xD9.
    EXPECT_EQ(grid.BlendWithFocusColor(0xF0F0F0), TColor(0xD9CBC5));
    EXPECT_EQ(grid.BlendWithFocusColor(0x000000), TColor(0x796B65));
    // Blue 0.4 * 5 + 0.6 * 1 = 2.6 rounds up; green 0.4 * 10 = 4.
    grid.SetFocusColor(0x000001);
    EXPECT_EQ(grid.BlendWithFocusColor(0x000A05), TColor(0x000403));
}

TEST(SmallOperations, MergedEdgeSharedTellsTheOutlineOfAMerge)
{
    TVorGrid grid;
    grid.SetRows(4);
    grid.SetCols(4);
    grid.MergeCells(1, 1, 2, 2);
    const TCellInfo *master = grid.GetCell(1, 1);
    const TCellInfo *inner = grid.EnsureCell(2, 2);
    const TCellInfo *topRight = grid.EnsureCell(1, 2);
    const TCellInfo *plain = grid.EnsureCell(0, 0);
    // The last argument counts the sides as 1 left, 2 top, 3 right and 4 bottom. The merge covers
    // rows and columns 1 to 2, so its top left cell shares sides 1 and 2 with the outline, and its
    // bottom right cell sides 3 and 4.
    EXPECT_TRUE(grid.MergedEdgeShared(master, true, 1));
    EXPECT_TRUE(grid.MergedEdgeShared(master, true, 2));
    EXPECT_FALSE(grid.MergedEdgeShared(master, true, 3));
    EXPECT_FALSE(grid.MergedEdgeShared(inner, true, 1));
    EXPECT_TRUE(grid.MergedEdgeShared(inner, true, 3));
    EXPECT_TRUE(grid.MergedEdgeShared(inner, true, 4));
    EXPECT_TRUE(grid.MergedEdgeShared(topRight, true, 2));
    EXPECT_FALSE(grid.MergedEdgeShared(topRight, true, 4));
    // For a cell outside a merge the second argument is the answer, as long as the side is from 1
    // to 4; side 5 gives false even with true.
    EXPECT_FALSE(grid.MergedEdgeShared(plain, false, 1));
    EXPECT_TRUE(grid.MergedEdgeShared(plain, true, 4));
    EXPECT_FALSE(grid.MergedEdgeShared(plain, true, 5));
}

TEST(SmallOperations, TitleAndFooterRowsStayWithinTheSheet)
{
    TVorGrid grid;
    grid.SetRows(10);
    grid.SetTitleRows(-3);
    EXPECT_EQ(grid.GetTitleRows(), 0);
    grid.SetFooterRows(2);
    // The footer is set first, so its 2 rows limit the title: 10 - 2 = 8, and the 9 asked for is
    // cut to that.
    grid.SetTitleRows(9);
    EXPECT_EQ(grid.GetTitleRows(), 8);
    // Title and footer rows are not taken off this count.
    EXPECT_EQ(grid.DataRowCount(), 10);
}
