#include <gtest/gtest.h>

#include <QImage>

#include "platform/canvas/CanvasTypes.h"
#include "sheet/VorGrids.h"

// One cell repainted at once on the control: it shows its change without a
// paint event, and a cell scrolled under the frozen rows paints nothing over
// them.
namespace {

class TScrollGrid : public TVorGrid
{
public:
    void Scroll(int originX, int originY, int topRow, int leftCol)
    {
        SetScrollState(originX, originY, topRow, leftCol);
    }
};

class SingleCellRedraw : public ::testing::Test
{
protected:
    SingleCellRedraw()
    {
        grid.SetRows(30);
        grid.SetCols(5);
        for (int r = 0; r < 30; ++r)
            grid.SetRowHeight(r, 20);
        grid.resize(500, 300);
    }
    TScrollGrid grid;
};

} // namespace

TEST_F(SingleCellRedraw, ACellShowsItsChangeAtOnce)
{
    grid.PaintBackBuffer();
    TCellInfo *cell = grid.EnsureCell(2, 1);
    grid.BeginUpdate();
    cell->SetBackColor(clYellow);
    grid.EndUpdate();
    grid.RedrawCell(2, 1);
    EXPECT_EQ(grid.BackBuffer().pixelColor(grid.CellRect(2, 1).center()), QColor(Qt::yellow));
}

TEST_F(SingleCellRedraw, AScrolledCellNeverPaintsOverTheFrozenRows)
{
    grid.SetGridType(gtExcel);
    grid.SetFixRowCount(2);
    // Six rows scrolled away: rows 2 to 7 lie under the frozen band.
    grid.Scroll(grid.GetOriginX(), grid.GetOriginY() - 6 * 20, 8, 0);
    grid.PaintBackBuffer();
    const QRect frozen = grid.CellRect(0, 0).united(grid.CellRect(1, 4)).adjusted(0, 0, 1, 1);
    const QImage before = grid.BackBuffer().copy(frozen);
    // Row 7, just above the first row in view, lies under the frozen rows.
    TCellInfo *cell = grid.EnsureCell(7, 1);
    ASSERT_TRUE(grid.CellRect(7, 1).intersects(frozen));
    cell->SetBackColor(clYellow);
    grid.PaintBackBuffer();
    grid.RedrawCell(7, 1);
    grid.RedrawCellObject(cell);
    EXPECT_EQ(grid.BackBuffer().copy(frozen), before);
}
