// The range a cell's merged span covers as it shows: frozen bands cut merges
// at the scroll position, which only the view holds and gives.

#include <gtest/gtest.h>

#include "sheet/VorGrids.h"

namespace {

// A sheet whose frozen bands and scroll position the test sets directly.
class FrozenGrid : public TVorGrid
{
public:
    void Freeze(int rows, int cols, int topRow, int leftCol)
    {
        Model().SetGridTypeQuiet(gtExcel);
        SetFixRowCount(rows);
        SetFixColCount(cols);
        SetScrollState(GetOriginX(), GetOriginY(), topRow, leftCol);
    }
};

} // namespace

TEST(EdgeTest, SpanRangeOfCoveredCellsAndFrozenBands)
{
    FrozenGrid grid; // 6 x 6
    const auto Cell = [&](int r, int c) -> TCellInfo & { return *grid.EnsureCell(r, c); };
    TCellInfo &master = Cell(1, 1);
    master.SetRows(2);
    master.SetCols(2);
    const TGridRange whole{1, 1, 2, 2};
    EXPECT_EQ(master.SpanRange(), whole);
    EXPECT_EQ(grid.GetCell(2, 2)->SpanRange(), whole);
    EXPECT_EQ(Cell(4, 4).SpanRange(), (TGridRange{4, 4, 4, 4}));

    // Two frozen rows; rows 2 and 3 are scrolled under them.
    TCellInfo &tall = Cell(0, 4);
    tall.SetRows(3);
    TCellInfo &under = Cell(3, 5);
    under.SetRows(3);
    grid.Freeze(2, 0, 4, 0);
    const auto inView = [&](const TCellInfo &cell) { return cell.SpanRange(grid.GetTopRow(), grid.GetLeftCol()); };
    EXPECT_EQ(inView(tall), (TGridRange{0, 4, 1, 4})) << "cut at the last frozen row";
    EXPECT_EQ(inView(under), (TGridRange{4, 5, 5, 5})) << "starts at the first scrolling row";
    EXPECT_EQ(tall.SpanRange(), (TGridRange{0, 4, 2, 4})) << "unscrolled: the whole span";
    grid.Freeze(2, 0, 2, 0);
    EXPECT_EQ(inView(tall), (TGridRange{0, 4, 2, 4})) << "its end is in view";
}
