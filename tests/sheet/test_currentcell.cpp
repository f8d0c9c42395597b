// The current cell follows the rows and columns inserted and deleted around
// it; a sheet rebuilt with another count has none.

#include <gtest/gtest.h>

#include "platform/Prompts.h"
#include "sheet/VorGrids.h"
#include "support/GridConsistency.h"
#include "support/model/RowEdits.h"

#include <vector>

namespace {

// These tests change the line count of a TVorGrid and check where its current cell ends up. Most
// fill the sheet with texts that name their own "row,col", make a cell current with
// SetCurrentCellQuiet, which raises no OnAfterEnterCell, then insert or delete lines. They compare
// row, column and index, where the index is row * column count + column and -1 stands for no
// current cell. ExpectConsistent closes each test. The last test does without the fixture, since
// it needs two grids for every case.
class RowsColsTest : public ::testing::Test
{
protected:
    // Members are built in this order and destroyed in reverse, so prompts exists for the whole
    // life of grid.
    ScriptedPrompts prompts;
    TVorGrid grid;

    // The leading :: is needed: inside the class the member's name hides the free function of the
    // same name.
    void ExpectConsistent() { ::ExpectConsistent(grid); }
    void FillPositions(int rows, int cols) { ::FillPositions(grid.Model(), rows, cols); }
    QString TextAt(int r, int c) const { return ::TextAt(grid.Model(), r, c); }
    QStringList RowTexts(int r) const { return ::RowTexts(grid.Model(), r); }
};

} // namespace

TEST_F(RowsColsTest, ANewColumnCountDropsTheCurrentCell)
{
    grid.SetCurrentCellQuiet(2, 2);
    grid.SetCols(7);
    EXPECT_EQ(grid.GetCurrentRow(), -1);
    ExpectConsistent();
}

TEST_F(RowsColsTest, InsertColsMovesTheCurrentColumn)
{
    FillPositions(3, 4);
    grid.SetCurrentCellQuiet(1, 2);
    grid.InsertCols(2, 2);
    EXPECT_EQ(grid.GetCurrentCol(), 4);
    ExpectConsistent();
}

TEST_F(RowsColsTest, InsertRowsMovesTheCurrentRow)
{
    grid.SetCurrentCellQuiet(3, 2);
    // Rows put in at the current row push it down, 3 to 5. One row at 4 moves it on to 6, and one
    // at 7, below it, leaves it.
    grid.InsertRows(3, 2, false);
    EXPECT_EQ(grid.GetCurrentRow(), 5);
    EXPECT_EQ(grid.GetCurrentIndex(), 5 * 6 + 2);
    grid.InsertRows(4, 1, false);
    EXPECT_EQ(grid.GetCurrentRow(), 6);
    grid.InsertRows(7, 1, false);
    EXPECT_EQ(grid.GetCurrentRow(), 6);
    ExpectConsistent();
}

TEST_F(RowsColsTest, DeletingRowsSettlesTheCurrentCell)
{
    std::vector<std::pair<int, int>> entered;
    grid.OnAfterEnterCell = [&](TObject *, int row, int col) { entered.emplace_back(row, col); };

    grid.SetCurrentCellQuiet(0, 1);
    // Deleting the current first row leaves no current cell and raises no event, unlike the
    // deletion of a middle row further down.
    grid.DeleteRow(0);
    EXPECT_EQ(grid.GetCurrentRow(), -1);
    EXPECT_EQ(grid.GetCurrentIndex(), -1);
    EXPECT_TRUE(entered.empty());

    FillPositions(6, 3);
    grid.SetCurrentCellQuiet(3, 1);
    // The number stays 3 while another row takes the place, so OnAfterEnterCell is raised although
    // row and column read the same.
    grid.DeleteRow(3);
    EXPECT_EQ(grid.GetCurrentRow(), 3);
    EXPECT_EQ(TextAt(3, 1), "4,1") << "the former row 4 is current now";
    ASSERT_EQ(entered.size(), 1u);
    EXPECT_EQ(entered[0], std::make_pair(3, 1));

    grid.DeleteRow(1);
    EXPECT_EQ(grid.GetCurrentRow(), 2) << "a current row below moves up";
    grid.SetCurrentCellQuiet(3, 0);
    // Four rows are left by now, so row 3 is the last and no row can move up into its place.
    grid.DeleteRow(3);
    EXPECT_EQ(grid.GetCurrentRow(), 2) << "deleting the current last row makes the new last row current";
    EXPECT_EQ(grid.GetCurrentIndex(), 2 * 3 + 0);
    ExpectConsistent();
}

TEST_F(RowsColsTest, DeletingTheFirstOrLastLineMovesACurrentCellElsewhere)
{
    std::vector<std::pair<int, int>> entered;
    grid.OnAfterEnterCell = [&](TObject *, int row, int col) { entered.emplace_back(row, col); };

    FillPositions(4, 4);
    grid.SetCurrentCellQuiet(2, 1);
    grid.DeleteRow(0);
    EXPECT_EQ(grid.GetCurrentRow(), 1) << "a later current row moves up";
    EXPECT_EQ(grid.GetCurrentIndex(), 1 * 4 + 1);
    EXPECT_EQ(entered, (std::vector<std::pair<int, int>>{{1, 1}}));

    entered.clear();
    grid.DeleteRow(2);
    EXPECT_EQ(grid.GetCurrentRow(), 1) << "deleting the last row leaves a current row above it alone";
    EXPECT_TRUE(entered.empty());

    grid.SetCurrentCellQuiet(0, 3);
    grid.DeleteCol(3);
    EXPECT_EQ(grid.GetCurrentCol(), 2) << "deleting the current last column makes the new last column current";
    EXPECT_EQ(grid.GetCurrentIndex(), 0 * 3 + 2);
    EXPECT_EQ(entered, (std::vector<std::pair<int, int>>{{0, 2}}));

    grid.DeleteCol(0);
    EXPECT_EQ(grid.GetCurrentCol(), 1) << "a later current column moves left";
    EXPECT_EQ(grid.GetCurrentIndex(), 0 * 2 + 1);
    ExpectConsistent();
}

TEST_F(RowsColsTest, DeleteColSweepAndCurrentColumn)
{
    FillPositions(2, 5);
    grid.GetColumn(1)->SetWidth(20);
    grid.SetCurrentCellQuiet(1, 3);
    grid.DeleteCol(1);
    EXPECT_EQ(RowTexts(1), (QStringList{"1,0", "1,2", "1,3", "1,4"}));
    EXPECT_EQ(grid.GetCurrentCol(), 2);
    // The four columns left are 60 wide each, 4 * 60 = 240. The edge would be wrong if the deleted
    // column's width of 20 still counted.
    EXPECT_EQ(grid.GetColumn(3)->GetRightEdge(), 240);
    EXPECT_EQ(grid.GetColumn(3)->GetIndex(), 3);
    ExpectConsistent();
    grid.SetCurrentCellQuiet(0, 0);
    grid.DeleteCol(0);
    EXPECT_EQ(grid.GetCurrentCol(), -1);
    EXPECT_EQ(grid.GetCurrentIndex(), -1);
    ExpectConsistent();
}

TEST(RowBlocks, ABlockLeavesTheCurrentCellWhereItsRowsOneByOneFromTheLastWould)
{
    ScriptedPrompts prompts;
    struct Case
    {
        int First, Count, Current;
    };
    // Above, inside, below the block; blocks at the top and at the bottom.
    const Case cases[] = {{2, 3, 1}, {2, 3, 3}, {2, 3, 6}, {0, 3, 0}, {0, 3, 5}, {5, 3, 7}, {5, 3, 6}, {5, 3, 2}};
    for (const Case &c : cases) {
        TVorGrid block, single;
        for (TVorGrid *grid : {&block, &single}) {
            FillPositions(grid->Model(), 8, 3);
            grid->SetCurrentCellQuiet(c.Current, 1);
        }
        block.Model().DeleteRows(c.First, c.Count);
        // Going from the last row to the first keeps the numbers of the rows still to be deleted.
        // For {5, 3, 7} the current row goes 7, 6, 5, 4, as each deleted row is the last one; for
        // {0, 3, 0} it stays 0 until row 0 itself goes, and ends at -1.
        for (int row = c.First + c.Count - 1; row >= c.First; --row)
            single.DeleteRow(row);
        const std::string where = std::to_string(c.First) + "+" + std::to_string(c.Count) + " at " +
                                  std::to_string(c.Current);
        EXPECT_EQ(block.GetCurrentRow(), single.GetCurrentRow()) << where;
        EXPECT_EQ(block.GetCurrentIndex(), single.GetCurrentIndex()) << where;
        ExpectConsistent(block);
    }
}
