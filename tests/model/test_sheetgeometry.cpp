// Sizes, positions, units, margins and the print zoom of a sheet, in sheet
// offsets (screen pixels from the top-left of row and column 0).

#include <gtest/gtest.h>

#include "model/SheetModel.h"
#include "platform/canvas/CanvasTypes.h"
#include "platform/Dpi.h"
#include "support/model/Consistency.h"
#include "support/model/Options.h"
#include "support/model/RowEdits.h"

namespace {

// Sets the screen resolution for one block. The destructor puts back 96 x 96 and not the values
// found before, so an inner scope would not restore an outer one.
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
    TSheetModel sheet;
    struct Case
    {
        const char *what;
        // Whole pixel counts are cast to double, so one table and one comparison serve both kinds
        // of result.
        double got;
        double expected;
    };
    // At 96 dpi, 18 px are 4.76 mm, which the vertical conversion rounds to 5, while 60 px stay at
    // 15.875 mm horizontally. The inch cases in 64ths have exact binary values, so 96 / 64 = 1.5
    // is a true half and shows that halves go to the even neighbour: 1.5 to 2, but 4.5 to 4.
    const Case cases[] = {
        {"PixelsToMMY rounds to whole millimetres", sheet.PixelsToMMY(18), 5.0},
        {"PixelsToMMX keeps the fraction", sheet.PixelsToMMX(60), 15.875},
        {"MMToPixelsX", double(sheet.MMToPixelsX(15.875)), 60},
        {"MMToPixelsY 10.3 mm is 38.93 px", double(sheet.MMToPixelsY(10.3)), 39},
        {"InchToPixelsY", double(sheet.InchToPixelsY(0.5)), 48},
        {"PixelsToInchX", sheet.PixelsToInchX(24), 0.25},
        {"PixelsToInchY is not rounded", sheet.PixelsToInchY(18), 0.1875},
        {"1.5 px rounds to even", double(sheet.InchToPixelsX(1.0 / 64)), 2},
        {"4.5 px rounds to even", double(sheet.InchToPixelsY(3.0 / 64)), 4},
        {"7.5 px rounds to even", double(sheet.InchToPixelsX(5.0 / 64)), 8},
        {"utPixel units are the pixel count", sheet.PixelsToUnitsY(18), 18.0},
        {"utPixel: 2.5 units round to even", double(sheet.UnitsToPixelsX(2.5)), 2},
        {"utPixel: 3.5 units round to even", double(sheet.UnitsToPixelsY(3.5)), 4},
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(c.got, c.expected) << c.what;
}

TEST(GridUnits, ConversionsFollowTheProvidersResolution)
{
    TSheetModel sheet;
    // Set after the sheet is built, so the conversions must read the resolution when they are
    // called. 120 px across are then one inch, 25.4 mm; 144 px down are one inch too, but come
    // back as 25 whole millimetres.
    ScreenDpiScope dpi(120, 144);
    EXPECT_DOUBLE_EQ(sheet.PixelsToMMX(120), 25.4);
    EXPECT_DOUBLE_EQ(sheet.PixelsToMMY(144), 25.0) << "whole millimetres";
    EXPECT_EQ(sheet.MMToPixelsX(25.4), 120);
    EXPECT_EQ(sheet.InchToPixelsY(1), 144);
    EXPECT_DOUBLE_EQ(sheet.PixelsToInchY(72), 0.5);
}

// --- unit type

TEST(GridUnits, SwitchingTheUnitConvertsButChangesNoPixel)
{
    TSheetModel sheet;
    sheet.SetUnitType(utMillimeter);
    EXPECT_EQ(sheet.GetUnitType(), utMillimeter);
    EXPECT_EQ(sheet.RowHeight(0), 18);
    EXPECT_DOUBLE_EQ(sheet.RowHeightUnits(0), 5.0);
    EXPECT_EQ(sheet.ColWidth(0), 60);
    EXPECT_DOUBLE_EQ(sheet.ColWidthUnits(0), 15.875);
    // The left margin keeps its fraction, 7.9375 mm, whereas the top margin of the same 30 px is
    // rounded to 8, like the row heights.
    EXPECT_DOUBLE_EQ(sheet.GetLeftMarginUnits(), 30 / 96.0 * 25.4);
    EXPECT_DOUBLE_EQ(sheet.GetTopMarginUnits(), 8.0);
    EXPECT_EQ(sheet.GetLeftMargin(), 30);

    sheet.SetUnitType(utInch);
    // 18 / 96 = 0.1875 is derived from the pixels. Converting the rounded 5 mm would give about
    // 0.197 instead.
    EXPECT_DOUBLE_EQ(sheet.RowHeightUnits(0), 0.1875);
    EXPECT_DOUBLE_EQ(sheet.ColWidthUnits(0), 0.625);

    // Back to 18 px exactly; the rounded 5 mm would have come back as 19.
    sheet.SetUnitType(utPixel);
    EXPECT_EQ(sheet.RowHeight(0), 18);
    EXPECT_DOUBLE_EQ(sheet.RowHeightUnits(0), 18.0);
    EXPECT_DOUBLE_EQ(sheet.ColWidthUnits(0), 60.0);
    EXPECT_DOUBLE_EQ(sheet.GetBottomMarginUnits(), 30.0);
    EXPECT_EQ(sheet.TotalRowHeight(), 6 * 18);
    ExpectConsistent(sheet);
}

TEST(GridUnits, HiddenRowsAndColumnsKeepTheirSizeThroughAUnitChange)
{
    TSheetModel sheet;
    HideRow(sheet, 2);
    sheet.GetColumn(1)->SetVisible(false);

    sheet.SetUnitType(utMillimeter);
    EXPECT_EQ(sheet.RowHeight(2), 18) << "the size it shows with again";
    EXPECT_DOUBLE_EQ(sheet.RowHeightUnits(2), 5.0);
    // A hidden row keeps its size in the stored height, and its PhyHeight goes to 0. Both have to
    // survive the change of unit in their own way.
    EXPECT_DOUBLE_EQ(sheet.GetRowRecord(2).PhyHeight, 0.0) << "hidden rows have no visible size";
    EXPECT_DOUBLE_EQ(sheet.ColWidthUnits(1), 15.875);
    // ColWidth answers the width the column shows with, while the column's own GetWidth is 0 for
    // as long as it is hidden.
    EXPECT_EQ(sheet.GetColumn(1)->GetWidth(), 0);

    // A millimetre sheet restores its hidden column from the unit size ...
    sheet.GetColumn(1)->SetVisible(true);
    // 15.875 mm / 25.4 * 96 gives the 60 px back.
    EXPECT_EQ(sheet.ColWidth(1), 60);
    // ... and one hidden there keeps it through the way back to pixels.
    sheet.GetColumn(1)->SetVisible(false);
    EXPECT_EQ(sheet.ColWidth(1), 60) << "a hidden column reads the width it shows with";
    EXPECT_EQ(sheet.GetColumn(1)->GetWidth(), 0);
    sheet.SetUnitType(utPixel);
    EXPECT_DOUBLE_EQ(sheet.ColWidthUnits(1), 60.0);
    sheet.GetColumn(1)->SetVisible(true);
    EXPECT_EQ(sheet.ColWidth(1), 60);
    EXPECT_DOUBLE_EQ(sheet.RowHeightUnits(2), 18.0);
    EXPECT_EQ(sheet.RowHeight(2), 18);
    ExpectConsistent(sheet);
}

// --- row heights and column widths

TEST(GridSizes, RowHeightInUnitsKeepsTheGivenValue)
{
    TSheetModel sheet;
    sheet.SetUnitType(utMillimeter);
    // 10.3 mm are 38.93 px, drawn as 39. The unit value is kept as given; worked out again from 39
    // px it would be rounded to 10 whole millimetres.
    sheet.SetRowHeightInUnits(1, 10.3);
    EXPECT_DOUBLE_EQ(sheet.RowHeightUnits(1), 10.3);
    EXPECT_EQ(sheet.RowHeight(1), 39);
    EXPECT_EQ(sheet.RowBottom(1), 18 + 39);
    EXPECT_EQ(sheet.RowBottom(5), 5 * 18 + 39) << "every later bottom follows";
    EXPECT_EQ(sheet.GetPageHeight(), sheet.TotalRowHeight() + 30 + 30);

    sheet.SetColWidthInUnits(0, 20);
    EXPECT_EQ(sheet.ColWidth(0), 76); // 75.59 px
    EXPECT_DOUBLE_EQ(sheet.ColWidthUnits(0), 20.0);
    EXPECT_EQ(sheet.ColRight(5), 76 + 5 * 60);
    // A width given in pixels replaces the unit value of 20, which is now derived from the 50 px.
    sheet.SetColWidth(0, 50);
    EXPECT_DOUBLE_EQ(sheet.ColWidthUnits(0), 50 / 96.0 * 25.4);
    ExpectConsistent(sheet);
}

TEST(GridSizes, NegativeZeroAndHiddenRowHeights)
{
    TSheetModel sheet;
    int events = 0;
    sheet.Events().OnRowHeightChanged = [&](TObject *, int) { ++events; };
    // A negative height is stored as 0 and still raises the event. Size 0 and hidden are two
    // different states: the row goes on counting as visible.
    sheet.SetRowHeight(3, -5);
    EXPECT_EQ(sheet.RowHeight(3), 0);
    EXPECT_EQ(sheet.GetRowRecord(3).StoredHeight, 0);
    EXPECT_DOUBLE_EQ(sheet.RowHeightUnits(3), 0.0);
    EXPECT_TRUE(sheet.IsRowVisible(3)) << "a 0-pixel row still counts as visible";
    EXPECT_EQ(events, 1);

    HideRow(sheet, 4);
    EXPECT_FALSE(sheet.IsRowVisible(4));
    // Giving a hidden row a height shows it again and raises the second event. Its bottom counts
    // row 3 as 0: 54 + 0 + 20 = 74.
    sheet.SetRowHeight(4, 20);
    EXPECT_TRUE(sheet.IsRowVisible(4));
    EXPECT_EQ(sheet.RowBottom(4), 3 * 18 + 0 + 20);

    sheet.SetRowHeight(99, 20);
    sheet.SetRowHeight(-1, 20);
    EXPECT_EQ(events, 2) << "rows outside the sheet are ignored";

    sheet.SetLoading(true);
    sheet.SetRowHeight(3, 18);
    EXPECT_EQ(events, 2) << "no event while a template is read";
    ExpectConsistent(sheet);
}

TEST(GridSizes, RowHeightCrossingZeroRecalculatesFormulas)
{
    TSheetModel sheet;
    // The count is compared with this starting value, so passes run while the sheet was built do
    // not matter.
    const int passes = sheet.Formulas().PassCount();
    // From 18 to 25 the row stays above zero and no pass runs. The steps from 25 to 0 and from 0
    // to 12 each cross zero and cost one pass.
    sheet.SetRowHeight(0, 25);
    EXPECT_EQ(sheet.Formulas().PassCount(), passes);
    sheet.SetRowHeight(0, 0);
    EXPECT_EQ(sheet.Formulas().PassCount(), passes + 1);
    sheet.SetRowHeight(0, 12);
    EXPECT_EQ(sheet.Formulas().PassCount(), passes + 2);
}

TEST(GridSizes, SizesAndPositionsOutsideTheSheet)
{
    TSheetModel sheet;
    HideRow(sheet, 1);
    EXPECT_EQ(sheet.RowHeight(1), 18) << "hidden rows answer their stored height";
    EXPECT_EQ(sheet.RowHeight(-1), 0);
    // Sizes and edges outside the sheet answer 0, whereas visibility answers true there. A caller
    // cannot tell from IsRowVisible whether a row exists.
    EXPECT_EQ(sheet.RowBottom(6), 0);
    EXPECT_EQ(sheet.ColRight(-1), 0);
    EXPECT_EQ(sheet.ColWidth(6), 0);
    EXPECT_DOUBLE_EQ(sheet.ColWidthUnits(6), 0.0);
    EXPECT_TRUE(sheet.IsRowVisible(42));
    EXPECT_TRUE(sheet.IsColVisible(-3));
    // The hidden row does not count in the total, although RowHeight still answers 18 for it.
    EXPECT_EQ(sheet.TotalRowHeight(), 5 * 18);
    EXPECT_EQ(sheet.TotalColWidth(), 360);
    sheet.ClearGrid();
    EXPECT_EQ(sheet.TotalRowHeight(), 0);
    EXPECT_EQ(sheet.TotalColWidth(), 0);
}

TEST(GridSizes, PositionLookupBisectsTheCumulativeEdges)
{
    TSheetModel sheet;
    sheet.SetRowHeight(1, 0); // rows: 0-18, (1 empty), 18-36, 36-54, ...
    struct Case
    {
        int offset;
        int row;
    };
    // A row owns its top edge but not its bottom edge, so 17 is row 0 and 18 already the next. The
    // empty row 1 has no pixel of its own, and 18 falls to row 2. The five remaining rows end at
    // 90, where the answer turns to -1.
    const Case rows[] = {{-1, -1}, {0, 0}, {17, 0}, {18, 2}, {35, 2}, {36, 3}, {89, 5}, {90, -1}};
    for (const Case &c : rows)
        EXPECT_EQ(sheet.RowAtOffset(c.offset), c.row) << "y = " << c.offset;
    // The row field holds the expected column here.
    const Case cols[] = {{-5, -1}, {0, 0}, {59, 0}, {60, 1}, {359, 5}, {360, -1}};
    for (const Case &c : cols)
        EXPECT_EQ(sheet.ColAtOffset(c.offset), c.row) << "x = " << c.offset;
}

// --- margins, spaces, grid type

TEST(GridLayout, MarginsApplyToTheInvoiceLayoutOnly)
{
    TSheetModel sheet;
    sheet.SetLeftMargin(50);
    EXPECT_EQ(sheet.GetLeftMargin(), 50);
    EXPECT_EQ(sheet.GetPageWidth(), 360 + 50 + 30);
    // A negative margin is ignored, and the 50 stays.
    sheet.SetLeftMargin(-1);
    EXPECT_EQ(sheet.GetLeftMargin(), 50);

    sheet.SetUnitType(utMillimeter);
    // 12.5 mm is kept as given although the pixels are rounded to 47. A later read in units
    // therefore does not go through the whole-millimetre rounding.
    sheet.SetTopMarginUnits(12.5);
    EXPECT_DOUBLE_EQ(sheet.GetTopMarginUnits(), 12.5);
    EXPECT_EQ(sheet.GetTopMargin(), 47); // 47.24 px
    sheet.SetRightMargin(20);
    EXPECT_DOUBLE_EQ(sheet.GetRightMarginUnits(), 20 / 96.0 * 25.4);
    sheet.SetBottomMarginUnits(-2);
    EXPECT_EQ(sheet.GetBottomMargin(), 30);

    // Leaving the invoice layout clears the margins and sets the background to white. The three
    // writes below have no effect here, so the left space stays at 40.
    sheet.SetGridType(gtExcel);
    EXPECT_EQ(sheet.GetLeftMargin(), 0);
    EXPECT_DOUBLE_EQ(sheet.GetLeftMarginUnits(), 0.0);
    EXPECT_EQ(sheet.GetBackColor(), clWhite);
    sheet.SetLeftMargin(50);
    sheet.SetTopMarginUnits(3);
    sheet.SetLeftSpace(5);
    EXPECT_EQ(sheet.GetLeftMargin(), 0) << "no margins outside the invoice layout";
    EXPECT_EQ(sheet.GetTopMargin(), 0);
    EXPECT_EQ(sheet.GetLeftSpace(), 40);

    sheet.SetBackColor(clRed);
    sheet.SetGridType(gtGrid);
    EXPECT_EQ(sheet.GetBackColor(), clRed) << "between the title-bar layouts the colour stays";
    // Coming back brings the default margins of 30, not the 50, 47 and 20 set before, and resets
    // the colour and the left space too.
    sheet.SetGridType(gtInvoice);
    for (int margin : {sheet.GetLeftMargin(), sheet.GetTopMargin(), sheet.GetRightMargin(), sheet.GetBottomMargin()})
        EXPECT_EQ(margin, 30);
    EXPECT_DOUBLE_EQ(sheet.GetTopMarginUnits(), 8.0);
    EXPECT_EQ(sheet.GetBackColor(), clAppWorkSpace);
    EXPECT_EQ(sheet.GetLeftSpace(), 10);
}

TEST(GridLayout, ShadowWidensThePageOfTheInvoiceLayout)
{
    TSheetModel sheet;
    EXPECT_EQ(sheet.GetPageWidth(), 360 + 60);
    // The shadow adds 3 px to the width and to the height: 420 + 3 and 168 + 3.
    SetOption(sheet, vgoShadow, true);
    EXPECT_EQ(sheet.ShadowWidth(), 3);
    EXPECT_EQ(sheet.GetPageWidth(), 360 + 60 + 3);
    EXPECT_EQ(sheet.GetPageHeight(), 108 + 60 + 3);
    // The option is still on, but this layout has neither shadow nor margins, so the page is as
    // wide as its columns.
    sheet.SetGridType(gtGrid);
    EXPECT_EQ(sheet.ShadowWidth(), 0);
    EXPECT_EQ(sheet.GetPageWidth(), 360);
}

// --- print zoom

TEST(GridZoom, ZoomTablesRoundHalvesToEven)
{
    TSheetModel sheet;
    sheet.SetRows(3);
    sheet.SetRowHeight(0, 15);
    sheet.SetRowHeight(1, 17);
    sheet.SetColWidth(0, 25);
    // Zoom works out the tables from the sizes of this moment. At 50 percent the columns of 25 and
    // 60 become 12 and 30, and the rows of 15, 17 and 18 become 8, 8 and 9.
    sheet.Zoom(50);
    EXPECT_EQ(sheet.GetZoomPercent(), 50);
    EXPECT_EQ(sheet.CellRectForPrint(0, 0), MakeRect(0, 0, 12, 8)) << "12.5 -> 12, 7.5 -> 8";
    // The edges add up the rounded sizes: left 12, right 12 + 30 = 42, top 8, bottom 8 + 8 = 16.
    EXPECT_EQ(sheet.CellRectForPrint(1, 1), MakeRect(12, 8, 42, 16)) << "8.5 -> 8";
    EXPECT_EQ(sheet.ZoomedTotalHeight(), 8 + 8 + 9);
    EXPECT_EQ(sheet.ZoomedTotalWidth(), 12 + 5 * 30);
    EXPECT_EQ(sheet.ZoomedTitleHeight(), 10);

    sheet.Zoom(125);
    EXPECT_EQ(sheet.ZoomedTitleHeight(), 25);
    EXPECT_EQ(sheet.CellRectForPrint(0, 0), MakeRect(0, 0, 31, 19)) << "31.25, 18.75";

    // Tables older than the sheet answer 0 for what they lack, never more.
    sheet.AppendRows(2, false);
    // Row 4 was appended after the last Zoom, and the tables know three rows. Its top and bottom
    // read 0, while column 0 still has its 31.
    EXPECT_EQ(sheet.CellRectForPrint(4, 0), MakeRect(0, 0, 31, 0));

    // A new Zoom takes in the appended rows, so at 100 percent the total equals the sheet's own
    // height: 15 + 17 + 3 * 18 = 86.
    sheet.Zoom(100);
    EXPECT_EQ(sheet.ZoomedTotalHeight(), sheet.TotalRowHeight());
    EXPECT_EQ(sheet.ZoomedTitleHeight(), 20);
}
