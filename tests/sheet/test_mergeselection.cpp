// Merges as the control shows them: merging its selection, and the client
// rectangles of a merged span.

#include <gtest/gtest.h>

#include "platform/Prompts.h"
#include "sheet/VorGrids.h"
#include "support/GridConsistency.h"

namespace {

class MergedRangesTest : public ::testing::Test
{
protected:
    ScriptedPrompts prompts;
    TVorGrid grid;

    QList<TGridRange> Merges() const { return MergeRanges(grid.Model()); }
    // The control's own invariants, then the merge list's.
    void ExpectMergesExact()
    {
        ExpectConsistent(grid);
        ::ExpectMergesExact(grid.Model());
    }
};

} // namespace

TEST_F(MergedRangesTest, MergingTheSelectionGrowsItAndKeepsTheCurrentCellInside)
{
    grid.MergeSelection();
    EXPECT_EQ(grid.GetMergeList().GetCount(), 0) << "nothing without a selection";

    grid.MergeCells(2, 3, 3, 3);
    grid.SetCurrentCellQuiet(2, 2);
    grid.SetSelectionQuiet(TGridRange{1, 1, 2, 3});
    grid.MergeSelection();
    EXPECT_EQ(Merges(), (QList<TGridRange>{{1, 1, 3, 3}}));
    EXPECT_EQ(grid.GetSelection(), (TGridRange{1, 1, 3, 3}));
    EXPECT_EQ(grid.GetCurrentRow(), 2) << "a current cell inside the range stays";
    EXPECT_EQ(grid.GetCurrentCol(), 2);

    grid.SetCurrentCellQuiet(5, 5);
    grid.SetSelectionQuiet(TGridRange{4, 0, 5, 1});
    grid.MergeSelection();
    EXPECT_EQ(grid.GetCurrentRow(), 4) << "a current cell outside moves to the top-left";
    EXPECT_EQ(grid.GetCurrentCol(), 0);
    EXPECT_EQ(grid.GetCurrentIndex(), 4 * 6);
    ExpectMergesExact();
}

TEST_F(MergedRangesTest, SpanRectanglesCoverTheWholeMergeFromAnyOfItsCells)
{
    grid.MergeCells(1, 1, 2, 3);
    const QRect first = grid.CellRect(1, 1);
    const QRect last = grid.CellRect(2, 3);
    const QRect expected = first.united(last);
    const QRect expectedPrint = grid.CellRectForPrint(1, 1).united(grid.CellRectForPrint(2, 3));
    ASSERT_FALSE(expected.isEmpty());
    for (const auto &[row, col] : {std::pair{1, 1}, std::pair{2, 3}, std::pair{1, 2}}) {
        const TCellInfo *cell = grid.GetCell(row, col);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(grid.CellSpanRect(row, col), expected) << row << "," << col;
        EXPECT_EQ(cell->SpanRectForPrint(), expectedPrint) << row << "," << col;
    }
    // A cell outside any merge answers its own rectangle.
    const TCellInfo *plain = grid.EnsureCell(4, 4);
    EXPECT_EQ(plain->SpanRectForPrint(), grid.CellRectForPrint(4, 4));
    EXPECT_EQ(grid.CellSpanRect(4, 4), grid.CellRect(4, 4));
}
