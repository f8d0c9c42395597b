/*
 * Checks how a sheet settles a cell's background colour and its top and bottom lines when some
 * columns are grouped, and how rich text line spacing converts to twips. For the lines, the group
 * rule is asked first inside the grouped area. Elsewhere the cell's stored lines count, and the
 * OnGetCellData event may then override them. The tests prepare a row's group state and a cell's
 * lines through the fixture and ask the sheet for the outcome.
 */
#include <gtest/gtest.h>

#include "model/SheetModel.h"
#include "platform/Color.h"
#include "support/model/DataSeams.h"

namespace {

// A sheet whose columns 0..2 are grouped over rows 1..4; row 5 lies outside
// the grouped area and column 3 is not grouped.
class ListModeTest : public ::testing::Test
{
protected:
    TSheetModel sheet;

    void SetUp() override
    {
        for (int c = 0; c < 3; ++c)
            sheet.GetColumn(c)->SetGrouped(true);
        // The rule needs a grouped column and a row within the seam's range, so the setup has to
        // provide both. The sheet takes over ownership of the seam.
        sheet.SetDataSeams(std::make_unique<GroupedRowsSeam>(1, 4));
    }
    void SetRow(int row, int kind, int level, int expanded, int groupEndLevel)
    {
        TRowInfo *record = sheet.GetRowInfo(row);
        record->Kind = kind;
        record->Level = level;
        record->Expanded = expanded;
        record->GroupEndLevel = groupEndLevel;
    }
    void SetStoredLines(int row, int col, bool top, bool bottom)
    {
        TCellInfo *cell = sheet.EnsureCell(row, col);
        // The style is ensured first, because the flags are set on the record it provides.
        cell->EnsureCellStyle();
        cell->GetStyleRecord()->SetFlag(cfTopLine, top);
        cell->GetStyleRecord()->SetFlag(cfBottomLine, bottom);
    }
};

} // namespace

TEST_F(ListModeTest, BackColourFromCellColumnOrSheet)
{
    sheet.SetColor(clYellow);
    EXPECT_EQ(sheet.CellBackColor(6, 0), clYellow) << "beyond the last row";
    EXPECT_EQ(sheet.CellBackColor(0, 6), clYellow);
    EXPECT_EQ(sheet.CellBackColor(-1, 0), clYellow);
    // The colour is looked up from the cell to the column to the sheet, so this one hides yellow
    // for column 2 until a cell has a colour of its own.
    sheet.GetColumn(2)->SetBackColor(clAqua);
    EXPECT_EQ(sheet.CellBackColor(3, 2), clAqua) << "no cell object: the column";
    sheet.EnsureCell(3, 2)->SetBackColor(clRed);
    EXPECT_EQ(sheet.CellBackColor(3, 2), clRed);
    EXPECT_EQ(sheet.CellBackColor(4, 2), clAqua);
}

TEST_F(ListModeTest, GroupRulesDecideTheLinesOfGroupColumns)
{
    struct Case
    {
        int kind, level, expanded, groupEndLevel, col;
        bool bottom, top;
    };
    // Level 2 puts the group's own column at index 1.
    const Case cases[] = {
        {0, 0, 0, 0, 0, false, false},                               // data row
        {0, 0, 0, 0, 2, false, false}, {0, 0, 0, 1, 0, true, false}, // a group closes here: its bottom line is back
        {0, 0, 0, 2, 0, false, false}, {0, 0, 0, 2, 1, true, false},
        {1, 2, 1, 0, 0, false, false}, // header of an open group
        {1, 2, 1, 0, 1, false, true},  {1, 2, 1, 0, 2, true, true},
        {1, 2, 0, 0, 1, true, true},   // a closed group's header draws its bottom line
        {2, 2, 0, 0, 0, false, false}, // footer
        {2, 2, 0, 0, 1, true, false},  {2, 2, 0, 0, 2, true, true},
    };
    for (const Case &c : cases) {
        // Stores both lines as on, so a false result can only come from the group rule.
        SetRow(2, c.kind, c.level, c.expanded, c.groupEndLevel);
        // The cell's own lines cannot bring back what the rule takes away.
        SetStoredLines(2, c.col, true, true);
        EXPECT_EQ(sheet.CellBottomLine(2, c.col), c.bottom)
            << "kind " << c.kind << " level " << c.level << " expanded " << c.expanded << " end " << c.groupEndLevel
            << " col " << c.col;
        EXPECT_EQ(sheet.CellTopLine(2, c.col), c.top)
            << "kind " << c.kind << " level " << c.level << " expanded " << c.expanded << " col " << c.col;
    }

    // Replaces the footer state that the last case left in row 2, so both rows are now plain data
    // rows.
    SetRow(2, 0, 0, 0, 0);
    SetRow(5, 0, 0, 0, 0);
    EXPECT_TRUE(sheet.CellBottomLine(2, 3)) << "a column that is not grouped";
    EXPECT_TRUE(sheet.CellBottomLine(5, 0)) << "a row outside the grouped area";
    EXPECT_TRUE(sheet.CellTopLine(5, 0));
    EXPECT_TRUE(sheet.CellBottomLine(9, 9)) << "an invalid position";
}

TEST_F(ListModeTest, CellThenOverrideDecideOutsideTheRule)
{
    // The cell turns both lines off, so a line seen at this position later must come from the
    // event.
    SetStoredLines(5, 3, false, false);
    EXPECT_FALSE(sheet.CellBottomLine(5, 3));
    EXPECT_FALSE(sheet.CellTopLine(5, 3));
    EXPECT_TRUE(sheet.CellBottomLine(5, 4)) << "no cell object: a line";

    int calls = 0;
    sheet.Events().OnGetCellData = [&](TObject *, int row, int col, TCellData &data) {
        ++calls;
        // A flag left over from an earlier query would let a value through that this call never
        // assigned.
        EXPECT_EQ(data.AssignedAttrs, 0u) << "the record is cleared first";
        if (row == 5 && col == 3) {
            data.BottomLine = true;
            data.Assign(cdBottomLine);
        }
        // Column 4 has a value assigned that is not the line, so the answer there must stay as it
        // was without the event.
        if (col == 4) {
            data.FontBold = true;
            data.Assign(4); // something else only
        }
    };
    EXPECT_TRUE(sheet.CellBottomLine(5, 3)) << "the override switches the line on";
    EXPECT_FALSE(sheet.CellTopLine(5, 3)) << "only the assigned attribute counts";
    EXPECT_TRUE(sheet.CellBottomLine(5, 4));

    SetRow(2, 0, 0, 0, 0);
    sheet.Events().OnGetCellData = [&](TObject *, int, int, TCellData &data) {
        ++calls;
        data.BottomLine = true;
        data.Assign(cdBottomLine);
    };
    // The count must not change: where the rule removes the line, the event is not even raised.
    const int before = calls;
    EXPECT_FALSE(sheet.CellBottomLine(2, 0)) << "an override cannot switch on what the group rule removed";
    EXPECT_EQ(calls, before);
}

TEST_F(ListModeTest, RichTextLineSpacingInTwips)
{
    struct Case
    {
        double millimetres;
        int twips;
    };
    // An inch is 25.4 mm or 1440 twips. 5 mm makes 283.46 and gives 283, 1 mm makes 56.69 and
    // gives 57, so the result is rounded to the nearest and not cut off.
    const Case cases[] = {{0, 0}, {5, 283}, {25.4, 1440}, {1, 57}, {2.5, 142}};
    for (const Case &c : cases) {
        sheet.SetRTFLineSpace(c.millimetres);
        // The millimetres come back as they were set, so rounding affects only the value in twips.
        EXPECT_DOUBLE_EQ(sheet.GetRTFLineSpace(), c.millimetres);
        EXPECT_EQ(sheet.GetRTFLineSpaceTwips(), c.twips) << c.millimetres << " mm";
    }
}
