// Scrolling: ranges, positions, line and page steps, thumb, wheel, scrolling
// a cell into view and the visible range, through the scroll-bar adapter of
// a sheet shown at a fixed client size.

#include "interaction_support.h"

#include <QWheelEvent>

#include "sheet/ScrollBarAdapter.h"

using namespace Interaction;

namespace {

constexpr auto V = TScrollBarKind::Vert;
constexpr auto H = TScrollBarKind::Horz;

// A sheet of rows x cols at 18 x 60 pixels, shown with a client area of
// clientWidth x clientHeight when the vertical bar shows.
class ScrollTest : public ::testing::TestWithParam<TGridType>
{
protected:
    void Build(TGridType type, int rows, int cols, int clientWidth, int clientHeight)
    {
        grid.SetGridType(type);
        grid.SetRows(rows);
        grid.SetCols(cols);
        ShowActive(grid, QSize(clientWidth + grid.Scroller().BarExtent(), clientHeight));
    }
    int Top() const { return grid.GetTopRow(); }

    // The test sets an unsnapped view directly.
    class TGrid : public TVorGrid
    {
    public:
        using TCustomVorGrid::SetScrollState;
    };
    TGrid grid;
};

TEST_P(ScrollTest, LineUpSnapsAfterItsStep)
{
    Build(GetParam(), 100, 5, 340, 200);
    // Scrolled to 25, between two row starts: row 1 is the top row.
    grid.SetScrollPosition(25, V);
    grid.SetScrollState(grid.GetOriginX(), 20 - 25, 0, 0);
    grid.UpdateLeftTop();
    ASSERT_EQ(Top(), 1);
    // The step is row 0's 18 pixels (the first row above the area's edge);
    // 7 then snaps to the start of row 0.
    grid.Scroll(V, TScrollCode::LineUp);
    EXPECT_EQ(grid.ScrollPos(V), 0);
    EXPECT_EQ(Top(), 0);
}

TEST_P(ScrollTest, LinesAndPagesStepByWholeRows)
{
    // 100 rows under a 20-pixel title bar, ten rows in view.
    Build(GetParam(), 100, 5, 340, 200);
    ASSERT_TRUE(grid.Scroller().VertBarShown());
    EXPECT_FALSE(grid.Scroller().HorzBarShown());
    EXPECT_EQ(grid.MaxScrollPos(V), 1620);
    EXPECT_EQ(grid.ScrollRangeMax(V), 1820);
    QScrollBar *bar = grid.Scroller().Bar(V).Bar();
    EXPECT_EQ(bar->maximum(), 1620);
    EXPECT_EQ(bar->pageStep(), 201);

    struct Step
    {
        int From;
        TScrollCode Code;
        int To;
        int TopRow;
    };
    const Step steps[] = {
        {0, TScrollCode::LineDown, 18, 1},       {0, TScrollCode::PageDown, 324, 18}, {18, TScrollCode::LineUp, 0, 0},
        {360, TScrollCode::PageUp, 36, 2},       {0, TScrollCode::Bottom, 1620, 90},  {900, TScrollCode::Top, 0, 0},
        {1600, TScrollCode::PageDown, 1620, 90},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(QStringLiteral("from %1 code %2").arg(step.From).arg(int(step.Code)).toStdString());
        grid.SetScrollPosition(step.From, V);
        grid.Scroll(V, TScrollCode::Resync);
        grid.Scroll(V, step.Code);
        EXPECT_EQ(grid.ScrollPos(V), step.To);
        EXPECT_EQ(Top(), step.TopRow);
        EXPECT_EQ(bar->value(), step.To);
        // The first scrolling row starts at the edge of the scrolling area.
        EXPECT_EQ(grid.CellRect(Top(), 0).top(), grid.ScrollAreaTop());
    }
}

TEST_P(ScrollTest, TheBottomShowsTheLastRowWholeWithTheTopRowStartingCleanly)
{
    // 185 pixels under the title bar: ten rows and a piece.
    Build(GetParam(), 100, 5, 340, 205);
    EXPECT_EQ(grid.MaxScrollPos(V), 1615);
    grid.Scroll(V, TScrollCode::Bottom);
    // The range grew so that row 90 can start the view.
    EXPECT_EQ(grid.ScrollPos(V), 1620);
    EXPECT_EQ(grid.MaxScrollPos(V), 1620);
    EXPECT_EQ(Top(), 90);
    EXPECT_EQ(grid.CellRect(90, 0).top(), 20);
    EXPECT_LE(BottomEdge(grid.CellRect(99, 0)), grid.ClientHeight());
    EXPECT_EQ(grid.GetBottomRow(), 99);
}

TEST_P(ScrollTest, ASheetThatFitsNeverScrolls)
{
    Build(GetParam(), 5, 3, 340, 200);
    EXPECT_FALSE(grid.Scroller().VertBarShown());
    EXPECT_FALSE(grid.Scroller().Bar(V).Bar()->isVisible());
    // A bar without range has nowhere to go (page 0, not a maximum of 1).
    EXPECT_EQ(grid.MaxScrollPos(V), 0);
    EXPECT_EQ(grid.MaxScrollPos(H), 0);
    for (TScrollCode code : {TScrollCode::LineDown, TScrollCode::PageDown, TScrollCode::Bottom}) {
        grid.Scroll(V, code);
        EXPECT_EQ(grid.ScrollPos(V), 0);
        EXPECT_EQ(grid.GetOriginY(), 20);
    }
    grid.SetScrollPosition(50, V);
    EXPECT_EQ(grid.ScrollPos(V), 0);
}

TEST_P(ScrollTest, TheThumbIsFollowedOnlyWithTracking)
{
    Build(GetParam(), 100, 5, 340, 200);
    QScrollBar *bar = grid.Scroller().Bar(V).Bar();
    // A drag of the thumb to 25: nothing while dragging, snapped on release.
    bar->setSliderDown(true);
    bar->setSliderPosition(25);
    EXPECT_EQ(grid.ScrollPos(V), 0);
    EXPECT_EQ(grid.GetOriginY(), 20);
    bar->setSliderDown(false);
    EXPECT_EQ(grid.ScrollPos(V), 18);
    EXPECT_EQ(Top(), 1);

    grid.SetVertScrollTracking(true);
    bar->setSliderDown(true);
    bar->setSliderPosition(100);
    EXPECT_EQ(grid.ScrollPos(V), 90);
    EXPECT_EQ(Top(), 5);
    bar->setSliderDown(false);
    EXPECT_EQ(grid.ScrollPos(V), 90);
}

TEST_P(ScrollTest, TheBarsButtonsAndTheWheelStepALine)
{
    Build(GetParam(), 100, 5, 340, 200);
    QScrollBar *bar = grid.Scroller().Bar(V).Bar();
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(grid.ScrollPos(V), 18);
    EXPECT_EQ(bar->value(), 18);
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(grid.ScrollPos(V), 18 + 324);
    bar->triggerAction(QAbstractSlider::SliderToMinimum);
    EXPECT_EQ(grid.ScrollPos(V), 0);

    const auto wheel = [&](int delta) {
        QWheelEvent event(QPointF(50, 50), grid.mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&grid, &event);
    };
    wheel(-120);
    EXPECT_EQ(grid.ScrollPos(V), 18);
    wheel(-60); // half a notch scrolls nothing yet
    EXPECT_EQ(grid.ScrollPos(V), 18);
    wheel(-60);
    EXPECT_EQ(grid.ScrollPos(V), 36);
    wheel(240);
    EXPECT_EQ(grid.ScrollPos(V), 0);
}

TEST_P(ScrollTest, ColumnsScrollLikeRows)
{
    // 20 columns of 60 pixels, 5 rows that fit: only the horizontal bar.
    Build(GetParam(), 5, 20, 300, 200);
    ASSERT_TRUE(grid.Scroller().HorzBarShown());
    EXPECT_FALSE(grid.Scroller().VertBarShown());
    EXPECT_EQ(grid.ClientWidth(), 300 + grid.Scroller().BarExtent());
    EXPECT_EQ(grid.MaxScrollPos(H), 1240 - grid.ClientWidth());
    grid.Scroll(H, TScrollCode::LineDown);
    EXPECT_EQ(grid.ScrollPos(H), 60);
    EXPECT_EQ(grid.GetLeftCol(), 1);
    EXPECT_EQ(grid.CellRect(0, 1).left(), grid.ScrollAreaLeft());
    // A page is 18 columns: past the end, so the view ends with the last
    // column whole and the first one starting cleanly.
    grid.Scroll(H, TScrollCode::PageDown);
    EXPECT_GT(grid.GetLeftCol(), 1);
    EXPECT_EQ(grid.CellRect(0, grid.GetLeftCol()).left(), grid.ScrollAreaLeft());
    EXPECT_LE(RightEdge(grid.CellRect(0, 19)), grid.ClientWidth());
    EXPECT_GT(RightEdge(grid.CellRect(0, 19)), grid.ClientWidth() - 60);
}

TEST_P(ScrollTest, ACellOutOfViewScrollsInAsLittleAsNeeded)
{
    Build(GetParam(), 100, 5, 340, 205);
    // Row 10 reaches 13 pixels past the client: the view starts at row 1.
    EXPECT_TRUE(grid.ScrollCellIntoView(10, 0));
    EXPECT_EQ(Top(), 1);
    EXPECT_EQ(grid.CellRect(1, 0).top(), grid.ScrollAreaTop());
    EXPECT_LE(BottomEdge(grid.CellRect(10, 0)), grid.ClientHeight());
    // A cell above the view comes to the top of the scrolling area.
    grid.SetScrollPosition(180, V);
    grid.Scroll(V, TScrollCode::Resync);
    EXPECT_TRUE(grid.ScrollCellIntoView(5, 0));
    EXPECT_EQ(grid.ScrollPos(V), 90);
    EXPECT_EQ(Top(), 5);
    // A cell in view moves nothing; positions outside the sheet neither.
    EXPECT_FALSE(grid.ScrollCellIntoView(7, 0));
    EXPECT_EQ(grid.ScrollPos(V), 90);
    EXPECT_FALSE(grid.ScrollCellIntoView(-1, 9));
}

TEST_P(ScrollTest, FrozenRowsStayWhileTheRestScrolls)
{
    grid.SetFixRowCount(2);
    Build(GetParam(), 100, 5, 340, 200);
    EXPECT_EQ(Top(), 2);
    EXPECT_EQ(grid.ScrollAreaTop(), 56);
    grid.Scroll(V, TScrollCode::LineDown);
    EXPECT_EQ(grid.ScrollPos(V), 18);
    EXPECT_EQ(Top(), 3);
    EXPECT_EQ(grid.CellRect(0, 0).top(), 20);
    EXPECT_EQ(grid.CellRect(3, 0).top(), 56);
    // A frozen row is always in view: it does not scroll the sheet.
    EXPECT_FALSE(grid.ScrollCellIntoView(1, 0));
    EXPECT_EQ(grid.ScrollPos(V), 18);
    // A scrolled-away row comes back to the frozen band's bottom.
    EXPECT_TRUE(grid.ScrollCellIntoView(2, 0));
    EXPECT_EQ(grid.ScrollPos(V), 0);
    EXPECT_EQ(grid.CellRect(2, 0).top(), 56);
    EXPECT_EQ(grid.Scroller().FrozenBottomRow(), 1);
}

TEST_P(ScrollTest, FrozenColumnsStayWhileTheRestScrolls)
{
    grid.SetFixColCount(1);
    Build(GetParam(), 5, 20, 300, 200);
    EXPECT_EQ(grid.GetLeftCol(), 1);
    EXPECT_EQ(grid.ScrollAreaLeft(), 100);
    int changes = 0;
    grid.OnLeftTopChange = [&](TObject *) { ++changes; };
    grid.Scroll(H, TScrollCode::LineDown);
    EXPECT_EQ(grid.ScrollPos(H), 60);
    EXPECT_EQ(grid.GetLeftCol(), 2);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(grid.CellRect(0, 0).left(), 40);
    EXPECT_EQ(grid.CellRect(0, 2).left(), 100);
    EXPECT_EQ(grid.Scroller().FrozenRightCol(), 0);
    // Clicking into the frozen column hits it, not the column scrolled
    // under it.
    int row = -1;
    int col = -1;
    grid.CellAtPoint(QPoint(70, 30), row, col);
    EXPECT_EQ(col, 0);
    grid.CellAtPoint(QPoint(130, 30), row, col);
    EXPECT_EQ(col, 2);
}

TEST_P(ScrollTest, DeletingRowsAtTheBottomPullsThePositionBack)
{
    Build(GetParam(), 100, 5, 340, 200);
    grid.Scroll(V, TScrollCode::Bottom);
    ASSERT_EQ(grid.ScrollPos(V), 1620);
    for (int i = 0; i < 20; ++i)
        grid.DeleteRow(grid.GetRows() - 1);
    EXPECT_EQ(grid.MaxScrollPos(V), 80 * 18 + 20 - 200);
    EXPECT_EQ(grid.ScrollPos(V), grid.MaxScrollPos(V));
    EXPECT_EQ(grid.GetOriginY(), 20 - grid.ScrollPos(V));
    EXPECT_EQ(Top(), 70);
}

TEST_P(ScrollTest, NoScrollBarsShowsTheTop)
{
    Build(GetParam(), 100, 5, 340, 200);
    grid.Scroll(V, TScrollCode::PageDown);
    ASSERT_GT(grid.ScrollPos(V), 0);
    grid.SetScrollBars(ssNone);
    EXPECT_FALSE(grid.Scroller().Bar(V).Bar()->isVisible());
    EXPECT_FALSE(grid.Scroller().Bar(H).Bar()->isVisible());
    EXPECT_EQ(grid.ScrollPos(V), 0);
    EXPECT_EQ(grid.GetOriginY(), 20);
    EXPECT_EQ(grid.ClientWidth(), grid.width());
    grid.SetScrollBars(ssBoth);
    EXPECT_TRUE(grid.Scroller().Bar(V).Bar()->isVisible());
}

INSTANTIATE_TEST_SUITE_P(SnappingLayouts, ScrollTest, ::testing::Values(gtExcel, gtGrid),
                         [](const ::testing::TestParamInfo<TGridType> &info) {
                             return info.param == gtExcel ? std::string("Excel") : std::string("Grid");
                         });

class InvoiceScrollTest : public ::testing::Test
{
protected:
    TVorGrid grid;
};

TEST_F(InvoiceScrollTest, ThumbTrackingStopsAbove4999Rows)
{
    for (int rows : {4999, 5000}) {
        SCOPED_TRACE(rows);
        TVorGrid sheet;
        sheet.SetRows(rows);
        ShowActive(sheet, QSize(500, 300));
        sheet.Scroll(V, TScrollCode::ThumbTrack, 100);
        EXPECT_EQ(sheet.ScrollPos(V), rows > 4999 ? 0 : 100);
        // The release of the thumb always scrolls.
        sheet.Scroll(V, TScrollCode::ThumbPosition, 200);
        EXPECT_EQ(sheet.ScrollPos(V), 200);
        EXPECT_EQ(sheet.GetOriginY(), 10 - 200);
    }
}

TEST_F(InvoiceScrollTest, InvisibleRowsStillScrollEighteenPixels)
{
    grid.SetRows(10);
    grid.SetTopMargin(600);
    for (int row = 0; row < 10; ++row)
        grid.SetRowHeight(row, 0);
    ShowActive(grid, QSize(500, 300));
    ASSERT_GT(grid.MaxScrollPos(V), 18);
    grid.Scroll(V, TScrollCode::LineDown);
    EXPECT_EQ(grid.ScrollPos(V), 18);
    grid.Scroll(V, TScrollCode::PageDown);
    EXPECT_EQ(grid.ScrollPos(V), 36);
}

TEST_F(InvoiceScrollTest, LeftTopChangeFiresOnceForEachNewTopRow)
{
    grid.SetRows(100);
    ShowActive(grid, QSize(500, 300));
    int changes = 0;
    grid.OnLeftTopChange = [&](TObject *) { ++changes; };
    // Rows start 40 pixels down the page (space and margin); position 50
    // cuts into row 0, 58 puts row 0's bottom at the client's top edge.
    for (int pos : {50, 57}) {
        grid.SetScrollPosition(pos, V);
        grid.Scroll(V, TScrollCode::Resync);
    }
    EXPECT_EQ(grid.GetTopRow(), 0);
    EXPECT_EQ(changes, 0);
    grid.SetScrollPosition(58, V);
    grid.Scroll(V, TScrollCode::Resync);
    EXPECT_EQ(grid.GetTopRow(), 1);
    EXPECT_EQ(changes, 1);
    grid.SetScrollPosition(60, V);
    grid.Scroll(V, TScrollCode::Resync);
    EXPECT_EQ(changes, 1);
    // Invoice pages do not snap.
    EXPECT_EQ(grid.ScrollPos(V), 60);
}

TEST_F(InvoiceScrollTest, RowAndColumnSearchesFindTheLineAtAPosition)
{
    grid.SetRows(10);
    grid.SetRowHeight(4, 0);
    ShowActive(grid, QSize(500, 300));
    // Rows start at y 40 (space 10, margin 30), 18 pixels each; row 4 has
    // no height.
    struct Case
    {
        int Y;
        int Row;
    };
    const Case cases[] = {{39, -1},
                          {40, 0},
                          {57, 0},
                          {58, 1},
                          {111, 3},
                          {112, 5},
                          {129, 5},
                          {40 + 9 * 18 - 1, 9},
                          // On the last row's bottom edge: still the last row.
                          {40 + 9 * 18, 9},
                          {40 + 9 * 18 + 1, -1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Y);
        EXPECT_EQ(grid.RowAtPosition(c.Y), c.Row);
    }
    EXPECT_EQ(grid.ColAtPosition(40 + 60), 1);
}

} // namespace
