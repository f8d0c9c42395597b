#include <gtest/gtest.h>

#include "platform/CanvasTypes.h"
#include "platform/Dpi.h"
#include "sheet/VorGrids.h"
#include "support/DamageLog.h"
#include "support/SheetEdits.h"

namespace {

// Reaches the scroll origin, which only the scrolling code moves.
struct GeometryGrid : TVorGrid
{
    using TCustomVorGrid::SetScrollState;
};

void ExpectConsistent(const TCustomVorGrid &grid)
{
    const QStringList errors = grid.CheckConsistency();
    EXPECT_TRUE(errors.isEmpty()) << errors.join("; ").toStdString();
}

// Hides a row the way grouping and filtering do: no height, stored height kept.
void HideRow(TCustomVorGrid &grid, int row)
{
    EditRowRecord(grid, row, [](TGridRow &record) {
        record.Height = 0;
        record.PhyHeight = 0;
        record.Visible = false;
    });
}

class ScreenDpiScope
{
public:
    ScreenDpiScope(int x, int y) { ScreenDpi::SetOverride(x, y); }
    ~ScreenDpiScope() { ScreenDpi::SetOverride(96, 96); }
};

} // namespace

// --- conversions

TEST(GridUnits, ConversionsAt96Dpi)
{
    TVorGrid grid;
    struct Case
    {
        const char *what;
        double got;
        double expected;
    };
    const Case cases[] = {
        {"PixelsToMMY rounds to whole millimetres", grid.PixelsToMMY(18), 5.0},
        {"PixelsToMMX keeps the fraction", grid.PixelsToMMX(60), 15.875},
        {"MMToPixelsX", double(grid.MMToPixelsX(15.875)), 60},
        {"MMToPixelsY 10.3 mm is 38.93 px", double(grid.MMToPixelsY(10.3)), 39},
        {"InchToPixelsY", double(grid.InchToPixelsY(0.5)), 48},
        {"PixelsToInchX", grid.PixelsToInchX(24), 0.25},
        {"PixelsToInchY is not rounded", grid.PixelsToInchY(18), 0.1875},
        {"1.5 px rounds to even", double(grid.InchToPixelsX(1.0 / 64)), 2},
        {"4.5 px rounds to even", double(grid.InchToPixelsY(3.0 / 64)), 4},
        {"7.5 px rounds to even", double(grid.InchToPixelsX(5.0 / 64)), 8},
        {"utPixel units are the pixel count", grid.PixelsToUnitsY(18), 18.0},
        {"utPixel: 2.5 units round to even", double(grid.UnitsToPixelsX(2.5)), 2},
        {"utPixel: 3.5 units round to even", double(grid.UnitsToPixelsY(3.5)), 4},
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(c.got, c.expected) << c.what;
}

TEST(GridUnits, ConversionsFollowTheProvidersResolution)
{
    TVorGrid grid;
    ScreenDpiScope dpi(120, 144);
    EXPECT_DOUBLE_EQ(grid.PixelsToMMX(120), 25.4);
    EXPECT_DOUBLE_EQ(grid.PixelsToMMY(144), 25.0) << "whole millimetres";
    EXPECT_EQ(grid.MMToPixelsX(25.4), 120);
    EXPECT_EQ(grid.InchToPixelsY(1), 144);
    EXPECT_DOUBLE_EQ(grid.PixelsToInchY(72), 0.5);
}

// --- unit type

TEST(GridUnits, SwitchingTheUnitConvertsButChangesNoPixel)
{
    TVorGrid grid;
    grid.SetUnitType(utMillimeter);
    EXPECT_EQ(grid.GetUnitType(), utMillimeter);
    EXPECT_EQ(grid.RowHeight(0), 18);
    EXPECT_DOUBLE_EQ(grid.RowHeightUnits(0), 5.0);
    EXPECT_EQ(grid.ColWidth(0), 60);
    EXPECT_DOUBLE_EQ(grid.ColWidthUnits(0), 15.875);
    EXPECT_DOUBLE_EQ(grid.GetLeftMarginUnits(), 30 / 96.0 * 25.4);
    EXPECT_DOUBLE_EQ(grid.GetTopMarginUnits(), 8.0);
    EXPECT_EQ(grid.GetLeftMargin(), 30);

    grid.SetUnitType(utInch);
    EXPECT_DOUBLE_EQ(grid.RowHeightUnits(0), 0.1875);
    EXPECT_DOUBLE_EQ(grid.ColWidthUnits(0), 0.625);

    grid.SetUnitType(utPixel);
    EXPECT_EQ(grid.RowHeight(0), 18);
    EXPECT_DOUBLE_EQ(grid.RowHeightUnits(0), 18.0);
    EXPECT_DOUBLE_EQ(grid.ColWidthUnits(0), 60.0);
    EXPECT_DOUBLE_EQ(grid.GetBottomMarginUnits(), 30.0);
    EXPECT_EQ(grid.TotalRowHeight(), 6 * 18);
    ExpectConsistent(grid);
}

TEST(GridUnits, HiddenRowsAndColumnsKeepTheirSizeThroughAUnitChange)
{
    TVorGrid grid;
    HideRow(grid, 2);
    grid.GetColumn(1)->SetVisible(false);

    grid.SetUnitType(utMillimeter);
    EXPECT_EQ(grid.RowHeight(2), 18) << "the size it shows with again";
    EXPECT_DOUBLE_EQ(grid.RowHeightUnits(2), 5.0);
    EXPECT_DOUBLE_EQ(grid.GetRowRecord(2).PhyHeight, 0.0) << "hidden rows have no visible size";
    EXPECT_DOUBLE_EQ(grid.ColWidthUnits(1), 15.875);
    EXPECT_EQ(grid.GetColumn(1)->GetWidth(), 0);

    // A millimetre sheet restores its hidden column from the unit size ...
    grid.GetColumn(1)->SetVisible(true);
    EXPECT_EQ(grid.ColWidth(1), 60);
    // ... and one hidden there keeps it through the way back to pixels.
    grid.GetColumn(1)->SetVisible(false);
    EXPECT_EQ(grid.ColWidth(1), 60) << "a hidden column reads the width it shows with";
    EXPECT_EQ(grid.GetColumn(1)->GetWidth(), 0);
    grid.SetUnitType(utPixel);
    EXPECT_DOUBLE_EQ(grid.ColWidthUnits(1), 60.0);
    grid.GetColumn(1)->SetVisible(true);
    EXPECT_EQ(grid.ColWidth(1), 60);
    EXPECT_DOUBLE_EQ(grid.RowHeightUnits(2), 18.0);
    EXPECT_EQ(grid.RowHeight(2), 18);
    ExpectConsistent(grid);
}

// --- row heights and column widths

TEST(GridSizes, RowHeightInUnitsKeepsTheGivenValue)
{
    TVorGrid grid;
    grid.SetUnitType(utMillimeter);
    grid.SetRowHeightInUnits(1, 10.3);
    EXPECT_DOUBLE_EQ(grid.RowHeightUnits(1), 10.3);
    EXPECT_EQ(grid.RowHeight(1), 39);
    EXPECT_EQ(grid.RowBottom(1), 18 + 39);
    EXPECT_EQ(grid.RowBottom(5), 5 * 18 + 39) << "every later bottom follows";
    EXPECT_EQ(grid.GetPageHeight(), grid.TotalRowHeight() + 30 + 30);

    grid.SetColWidthInUnits(0, 20);
    EXPECT_EQ(grid.ColWidth(0), 76); // 75.59 px
    EXPECT_DOUBLE_EQ(grid.ColWidthUnits(0), 20.0);
    EXPECT_EQ(grid.ColRight(5), 76 + 5 * 60);
    grid.SetColWidth(0, 50);
    EXPECT_DOUBLE_EQ(grid.ColWidthUnits(0), 50 / 96.0 * 25.4);
    ExpectConsistent(grid);
}

TEST(GridSizes, NegativeZeroAndHiddenRowHeights)
{
    TVorGrid grid;
    int events = 0;
    grid.OnRowHeightChanged = [&](TCustomVorGrid *, int) { ++events; };
    grid.SetRowHeight(3, -5);
    EXPECT_EQ(grid.RowHeight(3), 0);
    EXPECT_EQ(grid.GetRowRecord(3).StoredHeight, 0);
    EXPECT_DOUBLE_EQ(grid.RowHeightUnits(3), 0.0);
    EXPECT_TRUE(grid.IsRowVisible(3)) << "a 0-pixel row still counts as visible";
    EXPECT_EQ(events, 1);

    HideRow(grid, 4);
    EXPECT_FALSE(grid.IsRowVisible(4));
    grid.SetRowHeight(4, 20);
    EXPECT_TRUE(grid.IsRowVisible(4));
    EXPECT_EQ(grid.RowBottom(4), 3 * 18 + 0 + 20);

    grid.SetRowHeight(99, 20);
    grid.SetRowHeight(-1, 20);
    EXPECT_EQ(events, 2) << "rows outside the sheet are ignored";

    grid.SetLoading(true);
    grid.SetRowHeight(3, 18);
    EXPECT_EQ(events, 2) << "no event while a template is read";
    ExpectConsistent(grid);
}

TEST(GridSizes, RowHeightCrossingZeroRecalculatesFormulas)
{
    TVorGrid grid;
    const int passes = grid.GetFormulaPassCount();
    grid.SetRowHeight(0, 25);
    EXPECT_EQ(grid.GetFormulaPassCount(), passes);
    grid.SetRowHeight(0, 0);
    EXPECT_EQ(grid.GetFormulaPassCount(), passes + 1);
    grid.SetRowHeight(0, 12);
    EXPECT_EQ(grid.GetFormulaPassCount(), passes + 2);
}

TEST(GridSizes, SizesAndPositionsOutsideTheSheet)
{
    TVorGrid grid;
    HideRow(grid, 1);
    EXPECT_EQ(grid.RowHeight(1), 18) << "hidden rows answer their stored height";
    EXPECT_EQ(grid.RowHeight(-1), 0);
    EXPECT_EQ(grid.RowBottom(6), 0);
    EXPECT_EQ(grid.ColRight(-1), 0);
    EXPECT_EQ(grid.ColWidth(6), 0);
    EXPECT_DOUBLE_EQ(grid.ColWidthUnits(6), 0.0);
    EXPECT_TRUE(grid.IsRowVisible(42));
    EXPECT_TRUE(grid.IsColVisible(-3));
    EXPECT_EQ(grid.TotalRowHeight(), 5 * 18);
    EXPECT_EQ(grid.TotalColWidth(), 360);
    grid.ClearGrid();
    EXPECT_EQ(grid.TotalRowHeight(), 0);
    EXPECT_EQ(grid.TotalColWidth(), 0);
}

TEST(GridSizes, PositionLookupBisectsTheCumulativeEdges)
{
    TVorGrid grid;
    grid.SetRowHeight(1, 0); // rows: 0-18, (1 empty), 18-36, 36-54, ...
    struct Case
    {
        int offset;
        int row;
    };
    const Case rows[] = {{-1, -1}, {0, 0}, {17, 0}, {18, 2}, {35, 2}, {36, 3}, {89, 5}, {90, -1}};
    for (const Case &c : rows)
        EXPECT_EQ(grid.RowAtOffset(c.offset), c.row) << "y = " << c.offset;
    const Case cols[] = {{-5, -1}, {0, 0}, {59, 0}, {60, 1}, {359, 5}, {360, -1}};
    for (const Case &c : cols)
        EXPECT_EQ(grid.ColAtOffset(c.offset), c.row) << "x = " << c.offset;
}

// --- margins, spaces, grid type

TEST(GridLayout, MarginsApplyToTheInvoiceLayoutOnly)
{
    TVorGrid grid;
    grid.SetLeftMargin(50);
    EXPECT_EQ(grid.GetLeftMargin(), 50);
    EXPECT_EQ(grid.GetPageWidth(), 360 + 50 + 30);
    grid.SetLeftMargin(-1);
    EXPECT_EQ(grid.GetLeftMargin(), 50);

    grid.SetUnitType(utMillimeter);
    grid.SetTopMarginUnits(12.5);
    EXPECT_DOUBLE_EQ(grid.GetTopMarginUnits(), 12.5);
    EXPECT_EQ(grid.GetTopMargin(), 47); // 47.24 px
    grid.SetRightMargin(20);
    EXPECT_DOUBLE_EQ(grid.GetRightMarginUnits(), 20 / 96.0 * 25.4);
    grid.SetBottomMarginUnits(-2);
    EXPECT_EQ(grid.GetBottomMargin(), 30);

    grid.SetGridType(gtExcel);
    EXPECT_EQ(grid.GetLeftMargin(), 0);
    EXPECT_DOUBLE_EQ(grid.GetLeftMarginUnits(), 0.0);
    EXPECT_EQ(grid.GetBackColor(), clWhite);
    grid.SetLeftMargin(50);
    grid.SetTopMarginUnits(3);
    grid.SetLeftSpace(5);
    EXPECT_EQ(grid.GetLeftMargin(), 0) << "no margins outside the invoice layout";
    EXPECT_EQ(grid.GetTopMargin(), 0);
    EXPECT_EQ(grid.GetLeftSpace(), 40);

    grid.SetBackColor(clRed);
    grid.SetGridType(gtGrid);
    EXPECT_EQ(grid.GetBackColor(), clRed) << "between the title-bar layouts the colour stays";
    grid.SetGridType(gtInvoice);
    for (int margin : {grid.GetLeftMargin(), grid.GetTopMargin(), grid.GetRightMargin(), grid.GetBottomMargin()})
        EXPECT_EQ(margin, 30);
    EXPECT_DOUBLE_EQ(grid.GetTopMarginUnits(), 8.0);
    EXPECT_EQ(grid.GetBackColor(), clAppWorkSpace);
    EXPECT_EQ(grid.GetLeftSpace(), 10);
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
    EXPECT_EQ(grid.CellRect(0, 0), MakeRect(40, 20, 100, 38));
    EXPECT_EQ(grid.GetRowTitleBarRect(), QRect(0, 20, 41, grid.height() - 20 + 3));
    EXPECT_EQ(grid.GetColumnTitleBarRect(), QRect(0, 0, grid.width() + 3, 21));
    EXPECT_EQ(grid.GetPageWidth(), 360);

    grid.SetTitleWidth(-4);
    EXPECT_EQ(grid.GetTitleWidth(), 0);
    EXPECT_EQ(grid.GetRowTitleBarRect().width(), 0);
    EXPECT_EQ(grid.CellRect(0, 0).left(), 0);
    grid.SetTitleHeight(25);
    EXPECT_EQ(grid.CellRect(1, 0).top(), 25 + 18);

    grid.SetGridType(gtInvoice);
    EXPECT_EQ(grid.GetRowTitleBarRect().width(), 0);
    EXPECT_EQ(grid.GetColumnTitleBarRect().width(), 0);
    grid.SetTopSpace(15);
    EXPECT_EQ(grid.GetOriginY(), 15);
    EXPECT_EQ(grid.CellRect(0, 0), MakeRect(40, 45, 100, 63));
}

TEST(GridLayout, ShadowWidensThePageOfTheInvoiceLayout)
{
    TVorGrid grid;
    EXPECT_EQ(grid.GetPageWidth(), 360 + 60);
    grid.SetOptions(WithOption(grid.GetOptions(), vgoShadow, true));
    EXPECT_EQ(grid.ShadowWidth(), 3);
    EXPECT_EQ(grid.GetPageWidth(), 360 + 60 + 3);
    EXPECT_EQ(grid.GetPageHeight(), 108 + 60 + 3);
    grid.SetGridType(gtGrid);
    EXPECT_EQ(grid.ShadowWidth(), 0);
    EXPECT_EQ(grid.GetPageWidth(), 360);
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
    EXPECT_EQ(grid.ScrollAreaTop(), 36 + 20);
    EXPECT_EQ(grid.FrozenAreaBottom(), 36 + 20);
    EXPECT_EQ(grid.ScrollAreaLeft(), 40);
    EXPECT_EQ(grid.FrozenAreaRight(), 40);

    grid.SetScrollState(grid.GetOriginX(), 20 - 54, 0, 0); // scrolled down by three rows
    EXPECT_EQ(grid.CellRect(1, 0), MakeRect(40, 38, 100, 56)) << "directly below the column titles";
    EXPECT_EQ(grid.CellRect(5, 0), MakeRect(40, -34 + 90, 100, -34 + 108)) << "moves with the origin";
    EXPECT_EQ(grid.UnscrolledCellRect(1, 0), MakeRect(40, -34 + 18, 100, -34 + 36));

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
    EXPECT_EQ(grid.GetFixRowCount(), 10) << "stored as given";
    EXPECT_EQ(grid.FrozenRowCount(), 6);
    EXPECT_EQ(grid.FrozenColCount(), 6);
    EXPECT_EQ(grid.ScrollAreaTop(), 108 + 20) << "the frozen band ends at the last row";
    EXPECT_EQ(grid.ScrollAreaLeft(), 360 + 40);
    EXPECT_EQ(grid.CellRect(5, 5), MakeRect(40 + 300, 20 + 90, 40 + 360, 20 + 108));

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
    EXPECT_EQ(grid.CellRect(0, 0), MakeRect(40, 40, 100, 58));
    EXPECT_EQ(grid.CellRect(2, 3), MakeRect(40 + 180, 40 + 36, 40 + 240, 40 + 54));
    EXPECT_TRUE(grid.CellRect(6, 0).isNull());
    EXPECT_TRUE(grid.CellRect(0, -1).isNull());
    HideRow(grid, 2);
    EXPECT_TRUE(grid.CellRect(2, 0).isNull()) << "a hidden row has no rectangle";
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
    const QRect span = MakeRect(100, 58, 220, 112);
    EXPECT_EQ(grid.CellSpanRect(1, 1), span);
    EXPECT_EQ(grid.CellSpanRect(3, 2), span) << "a covered cell answers its master's span";
    EXPECT_EQ(grid.CellSpanRect(0, 0), grid.CellRect(0, 0));
    EXPECT_TRUE(grid.CellSpanRect(9, 9).isNull());
    HideRow(grid, 3);
    EXPECT_EQ(grid.CellSpanRect(1, 1), MakeRect(100, 58, 220, 94)) << "the rest of a partly hidden span shows";

    // A span from the frozen band into rows scrolled out of view ends at the band.
    grid.SetGridType(gtGrid);
    grid.SetFixRowCount(2);
    grid.SetScrollState(grid.GetOriginX(), 20 - 36, 4, 0);
    EXPECT_EQ(BottomEdge(grid.CellSpanRect(1, 1)), 20 + 36);
}

// --- print zoom

TEST(GridZoom, ZoomTablesRoundHalvesToEven)
{
    TVorGrid grid;
    grid.SetRows(3);
    grid.SetRowHeight(0, 15);
    grid.SetRowHeight(1, 17);
    grid.SetColWidth(0, 25);
    grid.Zoom(50);
    EXPECT_EQ(grid.GetZoomPercent(), 50);
    EXPECT_EQ(grid.CellRectForPrint(0, 0), MakeRect(0, 0, 12, 8)) << "12.5 -> 12, 7.5 -> 8";
    EXPECT_EQ(grid.CellRectForPrint(1, 1), MakeRect(12, 8, 42, 16)) << "8.5 -> 8";
    EXPECT_EQ(grid.ZoomedTotalHeight(), 8 + 8 + 9);
    EXPECT_EQ(grid.ZoomedTotalWidth(), 12 + 5 * 30);
    EXPECT_EQ(grid.ZoomedTitleHeight(), 10);

    grid.Zoom(125);
    EXPECT_EQ(grid.ZoomedTitleHeight(), 25);
    EXPECT_EQ(grid.CellRectForPrint(0, 0), MakeRect(0, 0, 31, 19)) << "31.25, 18.75";

    // Tables older than the sheet answer 0 for what they lack, never more.
    grid.AppendRows(2, false);
    EXPECT_EQ(grid.CellRectForPrint(4, 0), MakeRect(0, 0, 31, 0));

    grid.Zoom(100);
    EXPECT_EQ(grid.ZoomedTotalHeight(), grid.TotalRowHeight());
    EXPECT_EQ(grid.ZoomedTitleHeight(), 20);
}

// --- repaint requests

class GridRepaintTest : public ::testing::Test
{
protected:
    GeometryGrid grid;
    void SetUp() override { DamageOf(grid).Clear(); }
    QRect Client() const { return QRect(QPoint(0, 0), grid.size()); }
    QRect Inflated(const QRect &r) const { return r.adjusted(-2, -2, 2, 2).intersected(Client()); }
};

TEST_F(GridRepaintTest, ARowHeightRepaintsFromThatRowDown)
{
    grid.SetRowHeight(2, 30);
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
    grid.GetColumn(3)->SetVisible(false);
    ASSERT_EQ(DamageOf(grid).Damage().Rects.size(), 1);
    EXPECT_EQ(DamageOf(grid).Damage().Rects.first(), Inflated(MakeRect(10 + 30 + 120, 0, grid.width(), grid.height())))
        << "hiding repaints from the column before it";
}

TEST_F(GridRepaintTest, ARepaintBelowAMergeStartsAtItsMaster)
{
    grid.MergeCells(0, 1, 2, 1);
    DamageOf(grid).Clear();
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
    EXPECT_EQ(DamageOf(grid).Damage().Rects.first(), Inflated(MakeRect(100, -180 + 126, 220, 56)));
}
