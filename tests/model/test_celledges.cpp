/*
 * Tests what happens where cells meet: setting a line or frame on one side writes the opposite
 * side of the neighbour, and merges, grouping, copying and pasting have to respect that. The
 * fixture reads through GetCell when it asks whether a cell exists, because EnsureCell would
 * create it. Thinning or removing a thick frame on the table's rim leaves a mark on the cell,
 * which the next repaint outside an update bracket turns into a table-edge strip in the damage
 * log. The last tests apply a record's sides in one call and compare the sheet with one treated
 * setter by setter, keeping brackets open so the marks survive until the comparison.
 */
#include <gtest/gtest.h>

#include "model/SheetModel.h"
#include "support/model/CellDescription.h"
#include "support/model/Consistency.h"
#include "support/model/DataSeams.h"
#include "support/model/ModelDamageLog.h"

#include <functional>
#include <random>
#include <string>

namespace {

// Sheet and log are declared in the order they depend on each other. The tests count on the
// default size of 6 by 6, so row 5 and column 5 are the last.
class EdgeTest : public ::testing::Test
{
protected:
    TSheetModel sheet; // 6 x 6
    TModelDamageLog damage{sheet};
    TCellInfo &Cell(int r, int c) { return *sheet.EnsureCell(r, c); }
    // GetCell gives null for a cell that has no object yet, so asking does not change the sheet.
    bool Exists(int r, int c) const { return sheet.GetCell(r, c) != nullptr; }
    // Every non-master cell of the span points at the master and is hidden.
    void ExpectMerge(int row, int col, int rows, int cols)
    {
        const TCellInfo *master = sheet.GetCell(row, col);
        // A failed ASSERT leaves this helper but not the test that called it. It keeps the lines
        // below from using a null pointer.
        ASSERT_NE(master, nullptr);
        EXPECT_TRUE(master->IsShownCell());
        EXPECT_EQ(master->GetRows(), rows);
        EXPECT_EQ(master->GetCols(), cols);
        // The master must also be listed in the merge registry. The cast is there for the lookup,
        // which takes a pointer to a non-const cell; nothing is changed through it.
        EXPECT_GE(sheet.Merges().Masters().IndexOf(const_cast<TCellInfo *>(master)), 0);
        for (int r = row; r < row + rows; ++r) {
            for (int c = col; c < col + cols; ++c) {
                if (r == row && c == col)
                    continue;
                const TCellInfo *cell = sheet.GetCell(r, c);
                ASSERT_NE(cell, nullptr) << r << "," << c;
                EXPECT_FALSE(cell->IsShownCell()) << r << "," << c;
                EXPECT_EQ(cell->GetMergeMasterRow(), row) << r << "," << c;
                EXPECT_EQ(cell->GetMergeMasterCol(), col) << r << "," << c;
                // A covered cell keeps a span of its own of 1 by 1, so it cannot pass for a second
                // master inside the merge.
                EXPECT_EQ(cell->GetRows(), 1);
                EXPECT_EQ(cell->GetCols(), 1);
            }
        }
    }
};

// One setter call on cell (2, 2) and what it should leave on both sides of the edge. Getters
// return int so that lines, widths, colours and styles fit one type.
struct EdgeCase
{
    const char *Name;
    std::function<void(TCellInfo &)> Set;
    std::function<int(const TCellInfo &)> Own;      // the side that was set
    std::function<int(const TCellInfo &)> Opposite; // the neighbour's side
    int Row, Col;                                   // the neighbour across the edge
    // The value after clamping, expected on both sides: a right width of 7 is stored as 3 in the
    // cell and in its neighbour.
    int Stored;
    // Whether the neighbour's object exists afterwards. The sheet starts without it, so its
    // presence can come from the setter alone.
    bool CreatesNeighbour;
};

} // namespace

// Each setter writes its side and the neighbour's opposite side, and creates a
// missing neighbour only when that neighbour would otherwise read a different
// value than the one set.
TEST_F(EdgeTest, EdgeSettersWriteBothSidesAndCreateNeighboursOnlyWhenNeeded)
{
    // A missing neighbour reads defaults: lines on, frames off, width 1, black and solid. Turning
    // the left line off therefore creates (2, 1), turning it on does not. For widths the value
    // passed in decides and not the clamped one: 1 creates nothing, while 0 and -4 do, although
    // both are stored as 1.
    const EdgeCase cases[] = {
        {"left line off", [](TCellInfo &c) { c.SetLeftLine(false); },
         [](const TCellInfo &c) { return int(c.GetLeftLine()); },
         [](const TCellInfo &c) { return int(c.GetRightLine()); }, 2, 1, 0, true},
        {"left line on", [](TCellInfo &c) { c.SetLeftLine(true); },
         [](const TCellInfo &c) { return int(c.GetLeftLine()); },
         [](const TCellInfo &c) { return int(c.GetRightLine()); }, 2, 1, 1, false},
        {"bottom line off", [](TCellInfo &c) { c.SetBottomLine(false); },
         [](const TCellInfo &c) { return int(c.GetBottomLine()); },
         [](const TCellInfo &c) { return int(c.GetTopLine()); }, 3, 2, 0, true},
        {"top frame on", [](TCellInfo &c) { c.SetTopFrame(true); },
         [](const TCellInfo &c) { return int(c.GetTopFrame()); },
         [](const TCellInfo &c) { return int(c.GetBottomFrame()); }, 1, 2, 1, true},
        {"right frame off", [](TCellInfo &c) { c.SetRightFrame(false); },
         [](const TCellInfo &c) { return int(c.GetRightFrame()); },
         [](const TCellInfo &c) { return int(c.GetLeftFrame()); }, 2, 3, 0, false},
        {"right width 7 clamps to 3", [](TCellInfo &c) { c.SetRightFrameWidth(7); },
         [](const TCellInfo &c) { return c.GetRightFrameWidth(); },
         [](const TCellInfo &c) { return c.GetLeftFrameWidth(); }, 2, 3, 3, true},
        {"bottom width 0 clamps to 1 and still creates", [](TCellInfo &c) { c.SetBottomFrameWidth(0); },
         [](const TCellInfo &c) { return c.GetBottomFrameWidth(); },
         [](const TCellInfo &c) { return c.GetTopFrameWidth(); }, 3, 2, 1, true},
        {"left width -4 clamps to 1", [](TCellInfo &c) { c.SetLeftFrameWidth(-4); },
         [](const TCellInfo &c) { return c.GetLeftFrameWidth(); },
         [](const TCellInfo &c) { return c.GetRightFrameWidth(); }, 2, 1, 1, true},
        {"top width 1", [](TCellInfo &c) { c.SetTopFrameWidth(1); },
         [](const TCellInfo &c) { return c.GetTopFrameWidth(); },
         [](const TCellInfo &c) { return c.GetBottomFrameWidth(); }, 1, 2, 1, false},
        {"left colour red", [](TCellInfo &c) { c.SetLeftFrameColor(clRed); },
         [](const TCellInfo &c) { return c.GetLeftFrameColor(); },
         [](const TCellInfo &c) { return c.GetRightFrameColor(); }, 2, 1, clRed, true},
        {"bottom colour black", [](TCellInfo &c) { c.SetBottomFrameColor(clBlack); },
         [](const TCellInfo &c) { return c.GetBottomFrameColor(); },
         [](const TCellInfo &c) { return c.GetTopFrameColor(); }, 3, 2, clBlack, false},
        {"top style dash", [](TCellInfo &c) { c.SetTopFrameStyle(psDash); },
         [](const TCellInfo &c) { return int(c.GetTopFrameStyle()); },
         [](const TCellInfo &c) { return int(c.GetBottomFrameStyle()); }, 1, 2, psDash, true},
        {"bottom style dot", [](TCellInfo &c) { c.SetBottomFrameStyle(psDot); },
         [](const TCellInfo &c) { return int(c.GetBottomFrameStyle()); },
         [](const TCellInfo &c) { return int(c.GetTopFrameStyle()); }, 3, 2, psDot, true},
        {"right style solid", [](TCellInfo &c) { c.SetRightFrameStyle(psSolid); },
         [](const TCellInfo &c) { return int(c.GetRightFrameStyle()); },
         [](const TCellInfo &c) { return int(c.GetLeftFrameStyle()); }, 2, 3, psSolid, false},
    };
    for (const EdgeCase &test : cases) {
        SCOPED_TRACE(test.Name);
        TSheetModel fresh;
        TCellInfo &cell = *fresh.EnsureCell(2, 2);
        test.Set(cell);
        EXPECT_TRUE(cell.HasStyle()) << "the record is created even when nothing changes";
        EXPECT_EQ(test.Own(cell), test.Stored);
        // Looked up without creating, or the check on the next line would hold for any case.
        const TCellInfo *neighbour = fresh.GetCell(test.Row, test.Col);
        EXPECT_EQ(neighbour != nullptr, test.CreatesNeighbour);
        if (neighbour) {
            EXPECT_EQ(test.Opposite(*neighbour), test.Stored);
        }
        // Runs after each setter, so a case that leaves the sheet inconsistent fails under its own
        // name.
        ExpectConsistent(fresh);
    }
}

TEST_F(EdgeTest, AnExistingNeighbourAlwaysFollows)
{
    TCellInfo &left = Cell(2, 1);
    // Red differs from what a missing cell would show, so the later change to black is visible in
    // this cell.
    left.SetRightFrameColor(clRed);
    Cell(2, 2).SetLeftFrameColor(clBlack); // would not create, but the object exists
    EXPECT_EQ(left.GetRightFrameColor(), clBlack);
}

TEST_F(EdgeTest, AFrameAlongAMergedEdgeReachesEveryCellAndItsNeighbour)
{
    TCellInfo &master = Cell(1, 2);
    // The span covers rows 1 to 3 of column 2, so its left edge touches three neighbours in column
    // 1.
    master.SetRows(3);
    ASSERT_FALSE(Exists(1, 1));
    // The frame differs from the default, so the neighbour is created in each of the three rows
    // and not just beside the master.
    master.SetLeftFrame(true);
    for (int r = 1; r <= 3; ++r) {
        EXPECT_TRUE(sheet.GetCell(r, 2)->GetLeftFrame()) << r;
        ASSERT_TRUE(Exists(r, 1)) << r;
        EXPECT_TRUE(sheet.GetCell(r, 1)->GetRightFrame()) << r;
    }
    master.SetLeftFrame(false);
    for (int r = 1; r <= 3; ++r) {
        EXPECT_FALSE(sheet.GetCell(r, 2)->GetLeftFrame()) << r;
        EXPECT_FALSE(sheet.GetCell(r, 1)->GetRightFrame()) << r;
    }

    // Switching off where no neighbour exists creates none.
    TCellInfo &other = Cell(1, 5);
    other.SetRows(3);
    Cell(1, 4); // only the top neighbour exists
    // Of the three neighbours in column 4 just the one in row 1 exists. The other two would read
    // no frame anyway, so they are not needed.
    other.SetLeftFrame(false);
    EXPECT_FALSE(Exists(2, 4));
    EXPECT_FALSE(Exists(3, 4));

    // The right edge of a span is its last column; below a span is its last row + 1.
    TCellInfo &wide = Cell(4, 0);
    // Covers columns 0 to 2 of row 4. Its right side is therefore stored in (4, 2) and mirrored in
    // (4, 3), and its bottom side is mirrored in row 5 under three columns.
    wide.SetCols(3);
    wide.SetRightFrame(true);
    EXPECT_TRUE(sheet.GetCell(4, 2)->GetRightFrame());
    EXPECT_TRUE(sheet.GetCell(4, 3)->GetLeftFrame());
    wide.SetBottomFrameStyle(psDot);
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(sheet.GetCell(5, c)->GetTopFrameStyle(), psDot) << c;
    ExpectConsistent(sheet);
}

TEST_F(EdgeTest, AWidthChangesOnlyTheOppositeWidthOfTheNeighbour)
{
    TCellInfo &below = Cell(3, 2);
    // These values are unlike the defaults, so a neighbour that took over more than the top width
    // from its upper cell would show it.
    below.SetDigits(5);
    below.SetBiasWidth(2);
    below.SetLeftFrameWidth(2);
    Cell(2, 2).SetBottomFrameWidth(3);
    EXPECT_EQ(below.GetTopFrameWidth(), 3);
    EXPECT_EQ(below.GetLeftFrameWidth(), 2);
    EXPECT_EQ(below.GetBottomFrameWidth(), 1);
    EXPECT_EQ(below.GetDigits(), 5);
    EXPECT_EQ(below.GetBiasWidth(), 2);
}

TEST_F(EdgeTest, WithoutARecordEdgesShowTheDefaults)
{
    // The cell has an object but no record, so the getters have to supply the defaults themselves.
    const TCellInfo &cell = Cell(2, 2);
    EXPECT_TRUE(cell.GetLeftLine() && cell.GetTopLine() && cell.GetRightLine() && cell.GetBottomLine());
    EXPECT_FALSE(cell.GetLeftFrame() || cell.GetTopFrame() || cell.GetRightFrame() || cell.GetBottomFrame());
    EXPECT_EQ(cell.GetTopFrameWidth(), 1);
    EXPECT_EQ(cell.GetRightFrameColor(), clBlack);
    EXPECT_EQ(cell.GetBottomFrameStyle(), psSolid);
    EXPECT_FALSE(cell.HasStyle()) << "getters create nothing";
}

TEST_F(EdgeTest, NeighbourLookupsStepOverTheSpan)
{
    TCellInfo &master = Cell(1, 1);
    // The merge covers rows 1 and 2 and columns 1 to 3, so the next cell below is in row 3 and the
    // next on the right in column 4.
    master.SetRows(2);
    master.SetCols(3);
    EXPECT_EQ(master.CellIndexBelow(), sheet.CellIndex(3, 1));
    EXPECT_EQ(master.CellIndexRight(), sheet.CellIndex(1, 4));
    EXPECT_EQ(master.CellIndexAbove(), sheet.CellIndex(0, 1));
    EXPECT_EQ(master.CellIndexLeft(), sheet.CellIndex(1, 0));
    // A position exists there, as the index shows, but no cell object has been made for it. The
    // pointer form then gives null.
    EXPECT_EQ(master.CellBelow(), nullptr);
    EXPECT_EQ(master.CellRight(), nullptr);
    TCellInfo &corner = Cell(0, 0);
    EXPECT_EQ(corner.CellIndexAbove(), -1);
    EXPECT_EQ(corner.CellIndexLeft(), -1);
    // These methods work from the index passed in; the position of the cell they are called on
    // plays no part. A step off the sheet gives -1, also from the last column, and -1 going in
    // comes out as -1.
    EXPECT_EQ(corner.IndexLeft(sheet.CellIndex(3, 0)), -1);
    EXPECT_EQ(corner.IndexBelow(sheet.CellIndex(5, 2)), -1);
    EXPECT_EQ(corner.IndexRight(sheet.CellIndex(2, 5)), -1);
    EXPECT_EQ(corner.IndexRight(sheet.CellIndex(2, 4)), sheet.CellIndex(2, 5));
    EXPECT_EQ(corner.IndexAbove(-1), -1);
}

// --- merge spans

TEST_F(EdgeTest, ASpanRequestOnACoveredCellMovesToTheMergesCorner)
{
    TCellInfo &master = Cell(0, 0);
    master.SetRows(2);
    master.SetCols(2);
    ExpectMerge(0, 0, 2, 2);
    // Counted from column 1, two columns reach column 2. The merge starts at column 0, so its
    // master grows to three columns and keeps its two rows.
    Cell(1, 1).SetCols(2);
    ExpectMerge(0, 0, 2, 3);
    ExpectConsistent(sheet);
}

TEST_F(EdgeTest, AGrowingSpanSwallowsTheMergeItTouches)
{
    Cell(0, 1).SetCols(2);
    ExpectMerge(0, 1, 1, 2);
    // Two columns from 0 reach column 1, where another merge covers columns 1 and 2. The new span
    // takes in the whole of it and ends with 3 columns, and the old master becomes a covered cell.
    Cell(0, 0).SetCols(2);
    ExpectMerge(0, 0, 1, 3);
    EXPECT_FALSE(sheet.GetCell(0, 1)->IsShownCell());

    // Growing downwards into a wider merge widens the span too.
    Cell(3, 2).SetCols(3);
    // The second row meets a merge over columns 2 to 4, so a request for two rows ends as 2 by 3.
    Cell(2, 2).SetRows(2);
    ExpectMerge(2, 2, 2, 3);
    ExpectConsistent(sheet);
}

TEST_F(EdgeTest, SpansOfOneShowTheCellsAgain)
{
    TCellInfo &master = Cell(2, 2);
    master.SetCols(2);
    ASSERT_EQ(sheet.Merges().Masters().GetCount(), 1);
    // The merge is one row high already, so asking for one row must not dissolve its two columns.
    master.SetRows(1);
    ExpectMerge(2, 2, 1, 2);
    // A span of 1 by 1 is no merge: the master leaves the registry, and the cell it covered is
    // shown again with -1 as its master.
    master.SetCols(1);
    EXPECT_TRUE(sheet.GetCell(2, 3)->IsShownCell());
    EXPECT_EQ(sheet.GetCell(2, 3)->GetMergeMasterCol(), -1);
    EXPECT_EQ(sheet.Merges().Masters().GetCount(), 0);

    // A shrinking span shows what it no longer covers.
    master.SetRows(3);
    // From row 2, three rows cover rows 3 and 4. With two, row 3 stays covered and row 4 is
    // released.
    master.SetRows(2);
    EXPECT_FALSE(sheet.GetCell(3, 2)->IsShownCell());
    EXPECT_TRUE(sheet.GetCell(4, 2)->IsShownCell());
    EXPECT_EQ(sheet.GetCell(4, 2)->GetMergeMasterRow(), -1);
    master.SetCols(0);
    EXPECT_EQ(master.GetCols(), 1) << "values below 1 are ignored";
    ExpectConsistent(sheet);
}

TEST_F(EdgeTest, SpansStopAtTheSheetsEdge)
{
    TCellInfo &cell = Cell(3, 4);
    // From column 4 just columns 4 and 5 are left, so 5 becomes 2. Rows 3 to 5 turn the request
    // for 9 into 3 in the same way.
    cell.SetCols(5);
    EXPECT_EQ(cell.GetCols(), 2);
    cell.SetRows(9);
    EXPECT_EQ(cell.GetRows(), 3);
    ExpectMerge(3, 4, 3, 2);
    ExpectConsistent(sheet);
}

TEST_F(EdgeTest, ASpanChangeRepaintsFromTheMergeReachingTheColumnBefore)
{
    Cell(0, 0).SetCols(3); // covers columns 1 and 2
    Cell(1, 0).SetRows(3); // covers rows 2 and 3
    damage.Clear();
    // The column before the cell is 2, which belongs to the merge that starts in column 0, so the
    // repaint has to begin at 0.
    Cell(3, 3).SetCols(2);
    EXPECT_EQ(damage.Damage().ColsFrom, QList<int>{0});
    damage.Clear();
    // The same rule for rows: row 3, just above, lies in the merge that begins in row 1.
    Cell(4, 4).SetRows(2);
    EXPECT_EQ(damage.Damage().RowsFrom, QList<int>{1});

    damage.Clear();
    // The log is read before the bracket is closed, which is where nothing may have been reported
    // yet.
    sheet.BeginUpdate();
    Cell(1, 4).SetCols(2);
    EXPECT_TRUE(damage.Damage().ColsFrom.isEmpty()) << "nothing while updates are locked";
    sheet.EndUpdate();
    EXPECT_EQ(sheet.GetUpdateCount(), 0);
}

// --- grouping rules of the top and bottom lines

TEST_F(EdgeTest, GroupedKeyColumnsDrawTheGroupTree)
{
    sheet.SetDataSeams(std::make_unique<GroupedRowsSeam>(0, 4));
    // Marks columns 0 to 2 as key columns. Column 4 stays ungrouped and serves as the
    // counter-example in the table.
    for (int c = 0; c < 3; ++c)
        sheet.GetColumn(c)->SetGrouped(true);
    // Writes the row's grouping data directly, so the rules are tested without a data source that
    // would build the groups.
    auto setRow = [&](int row, int kind, int level, int expanded, int endLevel) {
        TRowInfo &record = *sheet.GetRowInfo(row);
        record.Kind = kind;
        record.Level = level;
        record.Expanded = expanded;
        record.GroupEndLevel = endLevel;
    };
    setRow(0, 1, 2, 1, 0); // expanded header of level 2
    setRow(1, 1, 2, 0, 0); // collapsed header
    setRow(2, 0, 0, 0, 0); // data row
    setRow(3, 2, 2, 0, 0); // footer
    setRow(4, 0, 0, 0, 2); // last data row of a group closing at level 2

    struct Case
    {
        int Row, Col;
        bool Top, Bottom;
    };
    // At level 2 the tree begins in column 1. The expanded header draws no bottom line there
    // because its group goes on below, while the collapsed one closes with a line. A plain data
    // row shows none in its key columns, and the last row of a group gets the closing line in
    // column 1.
    const Case cases[] = {
        {0, 0, false, false},
        {0, 1, true, false},
        {0, 2, true, true},
        {1, 0, false, false},
        {1, 1, true, true},
        {1, 2, true, true},
        {2, 0, false, false},
        {2, 2, false, false},
        {3, 0, false, false},
        {3, 1, false, true},
        {3, 2, true, true},
        {4, 0, false, false},
        {4, 1, false, true},
        {5, 0, true, true}, // outside the grouped
                            // rows
        {2, 4, true, true}, // not a key column
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(testing::Message() << test.Row << "," << test.Col);
        const TCellInfo &cell = Cell(test.Row, test.Col);
        EXPECT_EQ(cell.GetTopLine(), test.Top);
        EXPECT_EQ(cell.GetBottomLine(), test.Bottom);
        // Grouping changes what the getters report and not what is stored, so the raw bits stay on
        // in every row of the table.
        EXPECT_TRUE(cell.GetTopLineRaw());
        EXPECT_TRUE(cell.GetBottomLineRaw());
    }

    // The setters compare through the grouping rules: the stored bit is
    // still written along the edge.
    TCellInfo &data = Cell(2, 1);
    // The other key columns of this data row already read as having no line. A setter that stopped
    // at an equal value would leave the stored bit on.
    data.SetBottomLine(false);
    EXPECT_FALSE(data.GetBottomLineRaw());
    EXPECT_FALSE(sheet.GetCell(3, 1)->GetTopLineRaw());
}

// --- table-edge repaint

TEST_F(EdgeTest, RemovingAThickOuterFrameRepaintsTheStripOutsideTheTable)
{
    TCellInfo &cell = Cell(2, 0);
    // Frame and width are both needed to make the outer frame a thick one, and the cell is in
    // column 0, so this side is the table's own edge.
    cell.SetLeftFrame(true);
    cell.SetLeftFrameWidth(3);
    damage.Clear();
    cell.SetLeftFrame(false);
    const TModelDamage &reported = damage.Damage();
    // The four numbers are first row, first column, last row, last column: the whole of column 0.
    const TGridRange firstColumn{0, 0, 5, 0};
    ASSERT_EQ(reported.TableEdges.size(), 1);
    EXPECT_EQ(reported.TableEdges[0].Side, TCellSide::Left);
    EXPECT_EQ(reported.TableEdges[0].Cells, firstColumn);
    // The full column is repainted with the strip, not just the cell whose frame went away.
    EXPECT_TRUE(reported.Ranges.contains(firstColumn));
    // The points hold the column in x and the row in y, so this one is row 1, column 1, next to
    // cell (2, 0).
    EXPECT_TRUE(reported.Cells.contains(QPoint(1, 1))) << "diagonal neighbour up-right";
    EXPECT_TRUE(reported.Cells.contains(QPoint(1, 3))) << "diagonal neighbour down-right";
    EXPECT_FALSE(cell.GetLeftEdgeMark()) << "the mark is spent";

    // The same again repaints no strip: the frame is gone.
    damage.Clear();
    cell.SetLeftFrame(false);
    EXPECT_TRUE(damage.Damage().TableEdges.isEmpty());
}

// The thinning that counts differs by side. The top leaves a strip when it falls from 2 to 1 but
// not from 3 to 2; the right side is the other way round. Several cases set a width without
// switching the frame on, so the width alone is enough for a mark. The value 0 is clamped to 1.
TEST_F(EdgeTest, ThinningAFrameMarksBySide)
{
    struct Case
    {
        const char *Name;
        int Row, Col;
        std::function<void(TCellInfo &)> Before, After;
        // Whether a table edge is reported. The case in the middle of the sheet must report none,
        // however thick its frame was.
        bool Strip;
    };
    const Case cases[] = {
        {"left 2 to 1", 3, 0, [](TCellInfo &c) { c.SetLeftFrameWidth(2); },
         [](TCellInfo &c) { c.SetLeftFrameWidth(1); }, true},
        {"top 3 to 2", 0, 3, [](TCellInfo &c) { c.SetTopFrameWidth(3); }, [](TCellInfo &c) { c.SetTopFrameWidth(2); },
         false},
        {"top 2 to 0", 0, 3, [](TCellInfo &c) { c.SetTopFrameWidth(2); }, [](TCellInfo &c) { c.SetTopFrameWidth(0); },
         true},
        {"right 3 to 2", 3, 5, [](TCellInfo &c) { c.SetRightFrameWidth(3); },
         [](TCellInfo &c) { c.SetRightFrameWidth(2); }, true},
        {"right 2 to 1", 3, 5, [](TCellInfo &c) { c.SetRightFrameWidth(2); },
         [](TCellInfo &c) { c.SetRightFrameWidth(1); }, false},
        {"bottom thick frame off", 5, 3,
         [](TCellInfo &c) {
             c.SetBottomFrame(true);
             c.SetBottomFrameWidth(3);
         },
         [](TCellInfo &c) { c.SetBottomFrame(false); }, true},
        {"bottom thin frame off", 5, 3, [](TCellInfo &c) { c.SetBottomFrame(true); },
         [](TCellInfo &c) { c.SetBottomFrame(false); }, false},
        {"thick frame inside the table", 2, 2,
         [](TCellInfo &c) {
             c.SetRightFrame(true);
             c.SetRightFrameWidth(3);
         },
         [](TCellInfo &c) { c.SetRightFrame(false); }, false},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.Name);
        TSheetModel fresh;
        TModelDamageLog freshDamage(fresh);
        TCellInfo &cell = *fresh.EnsureCell(test.Row, test.Col);
        test.Before(cell);
        // Takes away the damage of the preparation, so that the strip can come from the second
        // step alone.
        freshDamage.Clear();
        test.After(cell);
        EXPECT_EQ(!freshDamage.Damage().TableEdges.isEmpty(), test.Strip);
    }
}

// A merge that reaches the right (bottom) edge of the table has its master
// further left (up); its outer strip must still be repainted.
TEST_F(EdgeTest, RegressionTableEdgeOfAMergeReachingTheLastColumnAndRow)
{
    TCellInfo &wide = Cell(1, 3);
    // The span covers columns 3 to 5. The master itself is in column 3, so a test of its own
    // column would not find the table's edge.
    wide.SetCols(3);
    wide.SetRightFrame(true);
    wide.SetRightFrameWidth(3);
    damage.Clear();
    wide.SetRightFrame(false);
    const TGridRange lastColumn{0, 5, 5, 5};
    ASSERT_EQ(damage.Damage().TableEdges.size(), 1);
    EXPECT_EQ(damage.Damage().TableEdges[0].Side, TCellSide::Right);
    EXPECT_EQ(damage.Damage().TableEdges[0].Cells, lastColumn);
    EXPECT_TRUE(damage.Damage().Ranges.contains(lastColumn));

    TCellInfo &tall = Cell(3, 0);
    tall.SetRows(3);
    tall.SetBottomFrame(true);
    tall.SetBottomFrameWidth(3);
    damage.Clear();
    // Here the frame stays on and is thinned from 3 to 1, which must report the strip just as
    // removing it does. The span covers rows 3 to 5 and so ends on the last row.
    tall.SetBottomFrameWidth(1);
    const TGridRange lastRow{5, 0, 5, 5};
    ASSERT_EQ(damage.Damage().TableEdges.size(), 1);
    EXPECT_EQ(damage.Damage().TableEdges[0].Side, TCellSide::Bottom);
    EXPECT_EQ(damage.Damage().TableEdges[0].Cells, lastRow);
    EXPECT_TRUE(damage.Damage().Cells.contains(QPoint(1, 2))) << "the cell above the span's top right";
}

TEST_F(EdgeTest, MarksWaitForARepaintOutsideTheUpdateBracket)
{
    TCellInfo &cell = Cell(0, 2);
    cell.SetTopFrame(true);
    cell.SetTopFrameWidth(3);
    sheet.BeginUpdate();
    // Inside the bracket the repaint is held back, so the mark has to stay on the cell and
    // remember the strip.
    cell.SetTopFrame(false);
    EXPECT_TRUE(cell.GetTopEdgeMark());
    sheet.EndUpdate();
    damage.Clear();
    // The colour has nothing to do with frames. Any repaint of the cell may spend the waiting
    // mark, and here it is the first one after the bracket.
    cell.SetBackColor(clRed);
    ASSERT_EQ(damage.Damage().TableEdges.size(), 1);
    EXPECT_EQ(damage.Damage().TableEdges[0].Side, TCellSide::Top);
    EXPECT_FALSE(cell.GetTopEdgeMark());
}

// --- copying a cell carries its lines and frames across shared edges

TEST_F(EdgeTest, CopyingACellWritesItsEdgesOnBothSides)
{
    TCellInfo &source = Cell(0, 0);
    // Five settings unlike the defaults, with at least one on each side. The source is in the
    // sheet's corner, so its left and top sides have no neighbour to mirror them.
    source.SetRightFrame(true);
    source.SetRightFrameColor(clRed);
    source.SetBottomLine(false);
    source.SetLeftFrameStyle(psDashDot);
    source.SetTopFrameWidth(2);

    TCellInfo &target = Cell(3, 2);
    // The four cells around (3, 2) do not exist yet. Each one has to be created, because the
    // copied side differs from what a missing cell would read.
    target.AssignCell(&source);
    EXPECT_TRUE(target.GetRightFrame());
    EXPECT_EQ(target.GetRightFrameColor(), clRed);
    ASSERT_TRUE(Exists(3, 3));
    EXPECT_TRUE(sheet.GetCell(3, 3)->GetLeftFrame());
    EXPECT_EQ(sheet.GetCell(3, 3)->GetLeftFrameColor(), clRed);
    ASSERT_TRUE(Exists(4, 2));
    // Read raw, so that the stored bit is checked and not what the grouping rules make of it.
    EXPECT_FALSE(sheet.GetCell(4, 2)->GetTopLineRaw());
    ASSERT_TRUE(Exists(3, 1));
    EXPECT_EQ(sheet.GetCell(3, 1)->GetRightFrameStyle(), psDashDot);
    ASSERT_TRUE(Exists(2, 2));
    EXPECT_EQ(sheet.GetCell(2, 2)->GetBottomFrameWidth(), 2);
    EXPECT_EQ(sheet.GetUpdateCount(), 0);

    // A source just above the target: the values are the source's as they
    // were before the copy wrote the shared edge.
    TCellInfo &above = Cell(4, 4);
    // This also gives cell (5, 4) a top frame, since the two cells share that edge.
    above.SetBottomFrame(true);
    TCellInfo &below = Cell(5, 4);
    // The source has no top frame, so the copy clears the shared edge and with it the source's
    // bottom frame. Had the values been read after that, the copy would have lost its own bottom
    // frame too.
    below.AssignCell(&above);
    EXPECT_TRUE(below.GetBottomFrame());
    EXPECT_FALSE(below.GetTopFrame());
    EXPECT_FALSE(above.GetBottomFrame()) << "the shared edge follows the copy's top side";
    ExpectConsistent(sheet);
}

// --- a record's sides given at once

namespace {

// Gives the cell's sides as a record's reader would through the setters,
// one by one in the record's order.
void SetEdgesOneByOne(TCellInfo &cell, const TCellEdges &e)
{
    // The order of the sides in the arrays of TCellEdges. The calls below follow another order on
    // purpose: lines begin with the top, and the right colour comes before the top one.
    enum { L, T, R, B };
    cell.SetTopLine(e.Lines[T]);
    cell.SetLeftLine(e.Lines[L]);
    cell.SetRightLine(e.Lines[R]);
    cell.SetBottomLine(e.Lines[B]);
    cell.SetLeftFrame(e.Frames[L]);
    cell.SetTopFrame(e.Frames[T]);
    cell.SetRightFrame(e.Frames[R]);
    cell.SetBottomFrame(e.Frames[B]);
    cell.SetLeftFrameWidth(e.Widths[L]);
    cell.SetTopFrameWidth(e.Widths[T]);
    cell.SetRightFrameWidth(e.Widths[R]);
    cell.SetBottomFrameWidth(e.Widths[B]);
    cell.SetLeftFrameColor(e.Colors[L]);
    cell.SetRightFrameColor(e.Colors[R]);
    cell.SetTopFrameColor(e.Colors[T]);
    cell.SetBottomFrameColor(e.Colors[B]);
    cell.SetLeftFrameStyle(e.Styles[L]);
    cell.SetTopFrameStyle(e.Styles[T]);
    cell.SetRightFrameStyle(e.Styles[R]);
    cell.SetBottomFrameStyle(e.Styles[B]);
}

// Thick and thin frames, lines off, colours and pens around (row, col), on
// the cell itself and on some of its neighbours; a neighbour may be missing.
void Surroundings(TSheetModel &sheet, int row, int col, quint32 seed)
{
    // The same seed gives the same draws, so two sheets prepared with it are equal. The draws form
    // one sequence: an added or moved one changes everything that follows it.
    std::mt19937 random(seed);
    const auto chance = [&](int percent) { return int(random() % 100) < percent; };
    for (int r = row - 1; r <= row + 1; ++r) {
        for (int c = col - 1; c <= col + 1; ++c) {
            // A position outside the sheet is skipped before a number is drawn. Both sheets have
            // the same size, so they stay in step.
            if (sheet.IsInvalidCell(r, c) || !chance(60))
                continue;
            TCellInfo &cell = *sheet.EnsureCell(r, c);
            if (chance(50)) {
                // The setters write across the edge, so a position that was skipped can still get
                // a cell through one of its neighbours.
                cell.SetRightFrame(true);
                cell.SetRightFrameWidth(1 + int(random() % 3));
            }
            if (chance(50)) {
                cell.SetBottomFrame(true);
                cell.SetBottomFrameWidth(1 + int(random() % 3));
            }
            if (chance(30))
                cell.SetLeftFrameWidth(3);
            if (chance(30))
                cell.SetTopFrame(true);
            if (chance(20))
                cell.SetTopLine(false);
            if (chance(20))
                cell.SetLeftFrameColor(clBlue);
        }
    }
}

// Makes one record's sides from a seed alone, so both sheets can be given the same values.
TCellEdges SomeEdges(quint32 seed)
{
    std::mt19937 random(seed);
    TCellEdges e;
    for (int s = 0; s < 4; ++s) {
        e.Lines[s] = random() % 4 != 0;
        e.Frames[s] = random() % 2 == 0;
        // The remainder runs from 0 to 4, so the width runs from -1 to 3 and two of the five
        // values lie below the setters' lower limit of 1.
        e.Widths[s] = int(random() % 5) - 1; // 0 and 4 too: the setters keep 1 to 3
        e.Colors[s] = random() % 3 == 0 ? clRed : 0;
        e.Styles[s] = random() % 3 == 0 ? psDash : psSolid;
    }
    return e;
}

} // namespace

// The sides of a record given at once end as the edge setters leave them,
// table-edge marks included, on the cell and on the cells around it, at the
// sheet's corners and inside.
TEST(RecordEdges, GoAsTheSettersGiveThemOneByOne)
{
    // Points are column first, then row: {4, 0} is the top right corner and {3, 4} lies on the
    // bottom row beside the corner.
    const QPoint places[] = {{0, 0}, {2, 2}, {4, 0}, {3, 4}, {4, 4}};
    for (quint32 seed = 0; seed < 120; ++seed) {
        // The 120 seeds go round the five places, which gives each place 24 different
        // surroundings.
        const QPoint place = places[seed % std::size(places)];
        const int row = place.y();
        const int col = place.x();
        TSheetModel atOnce;
        TSheetModel oneByOne;
        // Both sheets get the same size and surroundings, so a later difference must come from the
        // way the sides were given.
        for (TSheetModel *sheet : {&atOnce, &oneByOne}) {
            sheet->SetRows(5);
            sheet->SetCols(5);
            Surroundings(*sheet, row, col, seed);
            // Marks stay until a repaint outside a bracket takes them.
            sheet->BeginUpdate();
        }
        const TCellEdges edges = SomeEdges(seed * 31 + 7);
        // The two flags say that the right neighbour and the one below will set the shared side
        // themselves. With both false, the sides are carried over to all four neighbours, as the
        // setters do.
        atOnce.EnsureCell(row, col)->SetRecordEdges(edges, false, false);
        SetEdgesOneByOne(*oneByOne.EnsureCell(row, col), edges);
        ExpectSameSheets(atOnce, oneByOne, "seed " + std::to_string(seed));
        // Closed after the comparison, because a repaint outside the bracket would spend the marks
        // that are being compared.
        atOnce.EndUpdate();
        oneByOne.EndUpdate();
    }
}

// The neighbour that is pasted next sets the shared side itself: the sides
// towards it are not carried over, and no cell is made there for them.
TEST(RecordEdges, LeaveTheNeighboursPastedNext)
{
    TSheetModel sheet;
    sheet.SetRows(4);
    sheet.SetCols(4);
    // One skipped neighbour exists and the other does not: the one below must keep its side
    // unchanged, and the one on the right must not be created.
    sheet.EnsureCell(2, 1)->SetText(QStringLiteral("below"));
    TCellEdges edges;
    for (int s = 0; s < 4; ++s) {
        edges.Frames[s] = true;
        edges.Widths[s] = 2;
    }
    // Right and below are left out, while left and above are still written and created, since no
    // later record would set those sides.
    sheet.EnsureCell(1, 1)->SetRecordEdges(edges, true, true);
    EXPECT_EQ(sheet.GetCell(1, 2), nullptr) << "right";
    EXPECT_FALSE(sheet.GetCell(2, 1)->GetTopFrame()) << "below";
    ASSERT_NE(sheet.GetCell(1, 0), nullptr);
    EXPECT_TRUE(sheet.GetCell(1, 0)->GetRightFrame()) << "left";
    ASSERT_NE(sheet.GetCell(0, 1), nullptr);
    EXPECT_EQ(sheet.GetCell(0, 1)->GetBottomFrameWidth(), 2) << "above";
    ExpectConsistent(sheet);
}

// A pasted cell that the records read before it above and on its left left
// to its own record starts from what their setters would have given it, and
// its own sides are compared with those, so that a thick frame they gave and
// it thins or removes leaves the setters' mark.
TEST(RecordEdges, StartFromWhatTheRecordsBeforeGaveThem)
{
    // Counts the seeds that leave a left or top mark on the middle cell. Without it the comparison
    // could pass on sheets where no mark ever arises.
    int marked = 0;
    for (quint32 seed = 0; seed < 200; ++seed) {
        // The three records of a seed use consecutive seeds of their own, and no two runs share
        // one.
        const TCellEdges above = SomeEdges(seed * 3 + 1);
        const TCellEdges left = SomeEdges(seed * 3 + 2);
        const TCellEdges own = SomeEdges(seed * 3 + 3);
        // A remainder of 1 leaves out the record above and 2 the one on the left; with 0 and 3
        // both are there. At least one of them is therefore present in each run.
        const bool withAbove = seed % 4 != 1;
        const bool withLeft = seed % 4 != 2;
        TSheetModel atOnce;
        TSheetModel oneByOne;
        for (TSheetModel *sheet : {&atOnce, &oneByOne}) {
            sheet->SetRows(4);
            sheet->SetCols(4);
            sheet->BeginUpdate();
        }
        // In the order of a paste: the record above, the one on the left,
        // then the cell's own.
        if (withAbove) {
            // The flag for below is set, so this record does not touch cell (2, 2), while the
            // setters on the other sheet write into it at once.
            atOnce.EnsureCell(1, 2)->SetRecordEdges(above, false, true);
            SetEdgesOneByOne(*oneByOne.EnsureCell(1, 2), above);
        }
        if (withLeft) {
            atOnce.EnsureCell(2, 1)->SetRecordEdges(left, true, false);
            SetEdgesOneByOne(*oneByOne.EnsureCell(2, 1), left);
        }
        // Brings the sides that were held back to the cell they belong to. Null stands for a
        // neighbour without a record, and the pointers refer to locals that outlive the call.
        TGivenEdges given;
        given.Above = withAbove ? &above : nullptr;
        given.Left = withLeft ? &left : nullptr;
        atOnce.EnsureCell(2, 2)->SetRecordEdges(own, false, false, given);
        SetEdgesOneByOne(*oneByOne.EnsureCell(2, 2), own);
        const TCellInfo &cell = *oneByOne.GetCell(2, 2);
        // Read from the sheet made with the setters, which is the reference; the marks of the
        // other sheet are checked by the comparison.
        marked += cell.GetLeftEdgeMark() || cell.GetTopEdgeMark();
        ExpectSameSheets(atOnce, oneByOne, "seed " + std::to_string(seed));
        atOnce.EndUpdate();
        oneByOne.EndUpdate();
    }
    // Marks came about often enough for the comparison to mean something.
    EXPECT_GT(marked, 20);
}
