// A cell is selected when it lies inside the control's selection.

#include <gtest/gtest.h>

#include "sheet/VorGrids.h"

namespace {

class CellTest : public ::testing::Test
{
protected:
    TVorGrid grid;
    TCellInfo &Cell(int r, int c) { return *grid.EnsureCell(r, c); }
};

} // namespace

TEST_F(CellTest, SelectedMeansInsideTheSelectionInclusive)
{
    EXPECT_FALSE(grid.CellSelection().IsSelected(0, 0)) << "no selection";
    // A selection whose top row is -1 is no selection, whatever the rest says.
    grid.SetSelectionQuiet({-1, 0, 5, 5});
    EXPECT_FALSE(grid.CellSelection().IsSelected(0, 0));

    grid.SetSelectionQuiet({1, 2, 3, 4});
    const struct
    {
        int Row, Col;
        bool Selected;
    } cases[] = {
        {1, 2, true},  {3, 4, true},  {2, 3, true},  {1, 4, true},  {3, 2, true},
        {0, 2, false}, {4, 4, false}, {2, 1, false}, {2, 5, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(grid.CellSelection().IsSelected(c.Row, c.Col), c.Selected) << c.Row << "," << c.Col;
}
