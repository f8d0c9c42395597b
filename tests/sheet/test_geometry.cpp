// Client geometry of the control: title bars, the scroll origin, frozen
// bands, cell rectangles and the rectangles its repaints cover.

#include <gtest/gtest.h>

#include "platform/canvas/CanvasTypes.h"
#include "sheet/VorGrids.h"
#include "support/DamageLog.h"
#include "support/model/RowEdits.h"

namespace {

// Reaches the scroll origin, which only the scrolling code moves.
struct GeometryGrid : TVorGrid
{
    using TCustomVorGrid::SetScrollState;
};

} // namespace

// --- title bars and the scroll origin

// The scroll origin starts in the spaces around the page again when the
// invoice layout comes back.
TEST(GridLayout, TheInvoiceLayoutPutsTheOriginBackInItsSpaces)
{
    // The left space of 5 is given under gtExcel. After a pass through gtGrid the invoice layout
    // must come up with its own spaces of 10, so the 5 may not carry over.
    TVorGrid grid;
    grid.SetGridType(gtExcel);
    grid.SetLeftSpace(5);
    grid.SetGridType(gtGrid);
    grid.SetGridType(gtInvoice);
    EXPECT_EQ(grid.GetOriginX(), 10);
    EXPECT_EQ(grid.GetOriginY(), 10);
}

TEST(GridLayout, TitleBarLayoutsPutTheBarsInTheSpaces)
{
    TVorGrid grid;
    grid.SetGridType(gtExcel);
    EXPECT_EQ(grid.GetLeftSpace(), 40);
    EXPECT_EQ(grid.GetTopSpace(), 20);
    EXPECT_EQ(grid.GetRightSpace(), 0);
    EXPECT_EQ(grid.GetOriginX(), 40);
    EXPECT_EQ(grid.GetOriginY(), 20);
    // Cells are 60 wide and 18 high by default, and no page margin lies between the origin and the
    // first cell here: 40 + 60 = 100, 20 + 18 = 38.
    EXPECT_EQ(grid.CellRect(0, 0), MakeRect(40, 20, 100, 38));
    // MakeRect takes right and bottom edges, QRect a width and a height. Each bar is one pixel
    // thicker than its space (41 for 40, 21 for 20) and runs three pixels past the client edge.
    EXPECT_EQ(grid.GetRowTitleBarRect(), QRect(0, 20, 41, grid.height() - 20 + 3));
    EXPECT_EQ(grid.GetColumnTitleBarRect(), QRect(0, 0, grid.width() + 3, 21));
    EXPECT_EQ(grid.GetPageWidth(), 360);

    // A negative width is stored as 0. The bar is then empty, without the extra pixel it has at
    // 40, and the cells move to the left edge.
    grid.SetTitleWidth(-4);
    EXPECT_EQ(grid.GetTitleWidth(), 0);
    EXPECT_EQ(grid.GetRowTitleBarRect().width(), 0);
    EXPECT_EQ(grid.CellRect(0, 0).left(), 0);
    grid.SetTitleHeight(25);
    EXPECT_EQ(grid.CellRect(1, 0).top(), 25 + 18);

    // The invoice layout has no bars, but margins of 30 lie between the origin and the first cell:
    // 10 + 30 = 40 across and, with the new top space, 15 + 30 = 45 down.
    grid.SetGridType(gtInvoice);
    EXPECT_EQ(grid.GetRowTitleBarRect().width(), 0);
    EXPECT_EQ(grid.GetColumnTitleBarRect().width(), 0);
    grid.SetTopSpace(15);
    EXPECT_EQ(grid.GetOriginY(), 15);
    EXPECT_EQ(grid.CellRect(0, 0), MakeRect(40, 45, 100, 63));
}

// --- frozen area and cell rectangles

TEST(GridLayout, FrozenRowsStayUnderTheTitleBarWhileTheRestScrolls)
{
    GeometryGrid grid;
    grid.SetRows(10);
    grid.SetGridType(gtGrid);
    grid.SetFixRowCount(2);
    EXPECT_TRUE(grid.HasFrozenRows());
    EXPECT_FALSE(grid.HasFrozenCols());
    // Two frozen rows of 18 under a title of 20 end at 56, and the scrolling rows start there.
    // Without frozen columns both horizontal limits meet at the title width of 40.
    EXPECT_EQ(grid.ScrollAreaTop(), 36 + 20);
    EXPECT_EQ(grid.FrozenAreaBottom(), 36 + 20);
    EXPECT_EQ(grid.ScrollAreaLeft(), 40);
    EXPECT_EQ(grid.FrozenAreaRight(), 40);

    grid.SetScrollState(grid.GetOriginX(), 20 - 54, 0, 0); // scrolled down by three rows
    EXPECT_EQ(grid.CellRect(1, 0), MakeRect(40, 38, 100, 56)) << "directly below the column titles";
    // With the origin at -34, row 5 starts at -34 + 90 = 56, exactly at the lower edge of the
    // frozen band.
    EXPECT_EQ(grid.CellRect(5, 0), MakeRect(40, -34 + 90, 100, -34 + 108)) << "moves with the origin";
    // The unscrolled rectangle leaves freezing out of account: row 1 lands at -16, where the
    // origin alone puts it, and not at 38.
    EXPECT_EQ(grid.UnscrolledCellRect(1, 0), MakeRect(40, -34 + 18, 100, -34 + 36));

    // The fixed row count is not reset here; the layout alone switches the frozen area off. The
    // band's bottom is then 0, while the scroll area starts at the top space of 10.
    grid.SetGridType(gtInvoice);
    EXPECT_FALSE(grid.HasFrozenRows()) << "no frozen area on an invoice page";
    EXPECT_EQ(grid.FrozenAreaBottom(), 0);
    EXPECT_EQ(grid.ScrollAreaTop(), 10);
}

TEST(GridLayout, FrozenCountsNeverReachPastTheSheet)
{
    TVorGrid grid; // 6 x 6
    grid.SetGridType(gtExcel);
    grid.SetFixRowCount(10);
    grid.SetFixColCount(9);
    // The getter returns the raw setting, while the frozen counts are cut to the rows and columns
    // present. Geometry has to use the latter: 6 x 18 = 108, not 10 x 18 = 180.
    EXPECT_EQ(grid.GetFixRowCount(), 10) << "stored as given";
    EXPECT_EQ(grid.FrozenRowCount(), 6);
    EXPECT_EQ(grid.FrozenColCount(), 6);
    EXPECT_EQ(grid.ScrollAreaTop(), 108 + 20) << "the frozen band ends at the last row";
    EXPECT_EQ(grid.ScrollAreaLeft(), 360 + 40);
    EXPECT_EQ(grid.CellRect(5, 5), MakeRect(40 + 300, 20 + 90, 40 + 360, 20 + 108));

    // The cut is taken against the current sheet: four rows remain, so the band shrinks to 4 x 18
    // = 72. An emptied sheet leaves just the title sizes of 20 and 40.
    grid.DeleteRow(0);
    grid.DeleteRow(0);
    EXPECT_EQ(grid.FrozenRowCount(), 4);
    EXPECT_EQ(grid.ScrollAreaTop(), 72 + 20);
    grid.ClearGrid();
    EXPECT_FALSE(grid.HasFrozenRows());
    EXPECT_EQ(grid.ScrollAreaTop(), 20);
    EXPECT_EQ(grid.FrozenAreaRight(), 40);
}

TEST(GridLayout, CellRectangles)
{
    TVorGrid grid;
    // The default layout puts the first cell at 10 + 30 = 40 both ways. A position outside the 6 x
    // 6 sheet gives a null rectangle.
    EXPECT_EQ(grid.CellRect(0, 0), MakeRect(40, 40, 100, 58));
    EXPECT_EQ(grid.CellRect(2, 3), MakeRect(40 + 180, 40 + 36, 40 + 240, 40 + 54));
    EXPECT_TRUE(grid.CellRect(6, 0).isNull());
    EXPECT_TRUE(grid.CellRect(0, -1).isNull());
    HideRow(grid.Model(), 2);
    EXPECT_TRUE(grid.CellRect(2, 0).isNull()) << "a hidden row has no rectangle";
    // Hidden rows and columns take no space: row 3 moves up from 94 to 76, and below column 5
    // moves left from 340 to 280.
    EXPECT_EQ(grid.CellRect(3, 0), MakeRect(40, 76, 100, 94));
    grid.GetColumn(4)->SetVisible(false);
    EXPECT_TRUE(grid.CellRect(0, 4).isNull());
    EXPECT_EQ(grid.CellRect(0, 5), MakeRect(280, 40, 340, 58));

    // Print rectangles: sheet offsets without margins or origin.
    EXPECT_EQ(grid.CellRectForPrint(3, 5), MakeRect(240, 36, 300, 54));
}

TEST(GridLayout, SpanRectangles)
{
    GeometryGrid grid;
    grid.MergeCells(1, 1, 3, 2);
    // Rows 1 to 3 and columns 1 to 2: left 40 + 60 = 100, top 40 + 18 = 58, right 40 + 180 = 220,
    // bottom 40 + 72 = 112.
    const QRect span = MakeRect(100, 58, 220, 112);
    EXPECT_EQ(grid.CellSpanRect(1, 1), span);
    EXPECT_EQ(grid.CellSpanRect(3, 2), span) << "a covered cell answers its master's span";
    EXPECT_EQ(grid.CellSpanRect(0, 0), grid.CellRect(0, 0));
    EXPECT_TRUE(grid.CellSpanRect(9, 9).isNull());
    HideRow(grid.Model(), 3);
    EXPECT_EQ(grid.CellSpanRect(1, 1), MakeRect(100, 58, 220, 94)) << "the rest of a partly hidden span shows";

    // A span from the frozen band into rows scrolled out of view ends at the band.
    grid.SetGridType(gtGrid);
    grid.SetFixRowCount(2);
    // The origin at -16 puts row 2 at 20 to 38, behind the band, and row 3 is hidden. The span's
    // bottom must therefore be that of frozen row 1, 56, and not 38.
    grid.SetScrollState(grid.GetOriginX(), 20 - 36, 4, 0);
    EXPECT_EQ(BottomEdge(grid.CellSpanRect(1, 1)), 20 + 36);
}

// --- repaint requests

class GridRepaintTest : public ::testing::Test
{
protected:
    GeometryGrid grid;
    // Construction may already have logged damage; clearing it lets the tests count from zero.
    void SetUp() override { DamageOf(grid).Clear(); }
    QRect Client() const { return QRect(QPoint(0, 0), grid.size()); }
    // The expected repaint is the bare rectangle grown by two pixels on each side and then cut to
    // the client area.
    QRect Inflated(const QRect &r) const { return r.adjusted(-2, -2, 2, 2).intersected(Client()); }
};

TEST_F(GridRepaintTest, ARowHeightRepaintsFromThatRowDown)
{
    grid.SetRowHeight(2, 30);
    // Row 2 starts at 10 + 30 + 36 = 76. The strip covers the full client width, margins included,
    // since everything below the row shifts.
    const QRect expected = Inflated(MakeRect(0, 10 + 30 + 36, grid.width(), grid.height()));
    ASSERT_EQ(DamageOf(grid).Damage().Rects.size(), 1);
    EXPECT_EQ(DamageOf(grid).Damage().Rects.first(), expected);
    EXPECT_EQ(DamageOf(grid).Damage().WholeGrid, 0) << "never the whole sheet";
}

TEST_F(GridRepaintTest, AColumnWidthRepaintsFromThatColumnRight)
{
    grid.SetColWidth(2, 80);
    ASSERT_EQ(DamageOf(grid).Damage().Rects.size(), 1);
    EXPECT_EQ(DamageOf(grid).Damage().Rects.first(), Inflated(MakeRect(10 + 30 + 120, 0, grid.width(), grid.height())));
    DamageOf(grid).Clear();
    // Column 3 is hidden, yet the repaint starts at the left edge of column 2, still 160, because
    // widening column 2 did not move that edge.
    grid.GetColumn(3)->SetVisible(false);
    ASSERT_EQ(DamageOf(grid).Damage().Rects.size(), 1);
    EXPECT_EQ(DamageOf(grid).Damage().Rects.first(), Inflated(MakeRect(10 + 30 + 120, 0, grid.width(), grid.height())))
        << "hiding repaints from the column before it";
}

TEST_F(GridRepaintTest, ARepaintBelowAMergeStartsAtItsMaster)
{
    grid.MergeCells(0, 1, 2, 1);
    DamageOf(grid).Clear();
    // Row 2 lies inside the merge that starts in row 0, so the repaint begins at 40 and not at 76.
    // Otherwise the upper part of the span would keep its old picture.
    grid.SetRowHeight(2, 30);
    ASSERT_EQ(DamageOf(grid).Damage().Rects.size(), 1);
    EXPECT_EQ(DamageOf(grid).Damage().Rects.first(), Inflated(MakeRect(0, 40, grid.width(), grid.height())));
}

TEST_F(GridRepaintTest, ACellChangeRepaintsItsSpan)
{
    grid.EnsureCell(1, 2)->SetBackColor(clRed);
    ASSERT_EQ(DamageOf(grid).Damage().Rects.size(), 1);
    EXPECT_EQ(DamageOf(grid).Damage().Rects.first(), Inflated(grid.CellRect(1, 2)));

    grid.MergeCells(3, 0, 4, 1);
    DamageOf(grid).Clear();
    // Cell (4, 1) is covered by the merge, so its change has to repaint the span of master (3, 0).
    grid.GetCell(4, 1)->SetBackColor(clRed);
    ASSERT_EQ(DamageOf(grid).Damage().Rects.size(), 1);
    EXPECT_EQ(DamageOf(grid).Damage().Rects.first(), Inflated(grid.CellSpanRect(3, 0)));
}

TEST_F(GridRepaintTest, RectanglesAreCutToTheClientArea)
{
    grid.resize(120, 70);
    grid.EnsureCell(0, 0)->SetBackColor(clRed);
    grid.EnsureCell(5, 5)->SetBackColor(clRed); // wholly outside
    ASSERT_EQ(DamageOf(grid).Damage().Rects.size(), 1);
    EXPECT_EQ(DamageOf(grid).Damage().Rects.first(), MakeRect(38, 38, 102, 60).intersected(QRect(0, 0, 120, 70)));
    // The result tells whether anything was left after cutting: nothing here, then 20 x 10 of the
    // 50 x 50 asked for in a client area of 120 x 70.
    EXPECT_FALSE(grid.InvalidateClientRect(QRect(200, 200, 10, 10)));
    EXPECT_TRUE(grid.InvalidateClientRect(QRect(100, 60, 50, 50)));
    EXPECT_EQ(DamageOf(grid).Damage().Rects.last(), QRect(100, 60, 20, 10));
}

TEST_F(GridRepaintTest, ASelectionAcrossTheFrozenBandRepaintsBothParts)
{
    grid.SetRows(10);
    grid.SetGridType(gtGrid);
    grid.SetFixRowCount(2);
    // Scrolled so far that row 7 lies above the frozen row 1 on screen.
    grid.SetScrollState(grid.GetOriginX(), 20 - 200, 0, 0);
    grid.SetSelectionQuiet(TGridRange{1, 1, 7, 2});
    DamageOf(grid).Clear();
    grid.ClearSelection();
    ASSERT_EQ(DamageOf(grid).Damage().Rects.size(), 1);
    EXPECT_TRUE(DamageOf(grid).Damage().Rects.first().contains(grid.CellRect(1, 1)));
    // Row 7 is at -180 + 126 = -54 and frozen row 1 ends at 56. Going from the first row's top
    // (38) to the last row's bottom (-36) would give an upside-down rectangle, so the repaint must
    // span both parts.
    EXPECT_EQ(DamageOf(grid).Damage().Rects.first(), Inflated(MakeRect(100, -180 + 126, 220, 56)));
}
