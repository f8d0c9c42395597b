// Saved scroll positions: the view comes back where it was, origin and
// visible range included.

#include "interaction_support.h"

#include "sheet/ScrollBarAdapter.h"

using namespace Interaction;

// Scrolls a sheet two pages down and one page across, saves the positions, scrolls back to the
// start, then checks that restoring brings back both positions, the top row, the left column and
// the origin.
TEST(ScrollPositions, RestoreBringsTheViewBack)
{
    TVorGrid grid;
    grid.SetRows(100);
    grid.SetCols(20);
    ShowActive(grid, QSize(400, 250));
    grid.Scroll(TScrollBarKind::Vert, TScrollCode::PageDown);
    grid.Scroll(TScrollBarKind::Vert, TScrollCode::PageDown);
    grid.Scroll(TScrollBarKind::Horz, TScrollCode::PageDown);
    const int vert = grid.ScrollPos(TScrollBarKind::Vert);
    const int horz = grid.ScrollPos(TScrollBarKind::Horz);
    const int top = grid.GetTopRow();
    const int left = grid.GetLeftCol();
    // Kept apart from the scroll positions, so a restore that sets those but leaves the origin
    // behind fails.
    const QPoint origin(grid.GetOriginX(), grid.GetOriginY());
    // From an unscrolled view the final comparisons would hold even if the restore did nothing.
    ASSERT_GT(top, 0);
    ASSERT_GT(left, 0);
    grid.SaveScrollPositions();

    grid.Scroll(TScrollBarKind::Vert, TScrollCode::Top);
    grid.Scroll(TScrollBarKind::Horz, TScrollCode::Top);
    ASSERT_EQ(grid.GetTopRow(), 0);
    grid.RestoreScrollPositions();
    EXPECT_EQ(grid.ScrollPos(TScrollBarKind::Vert), vert);
    EXPECT_EQ(grid.ScrollPos(TScrollBarKind::Horz), horz);
    EXPECT_EQ(grid.GetTopRow(), top);
    EXPECT_EQ(grid.GetLeftCol(), left);
    EXPECT_EQ(QPoint(grid.GetOriginX(), grid.GetOriginY()), origin);
}
