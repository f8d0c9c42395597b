/*
 * Checks how a sheet model sets, appends, inserts and deletes rows and columns, and what becomes
 * of cells, row records, edges, merges and formulas when the lines move. A typical test puts marks
 * on a sheet (position texts, colours, odd heights), changes its structure and reads the result
 * back through the text helpers and the row records. ExpectConsistent then follows, often after
 * each change, so that a damaged state shows next to the step that caused it. Other cases cover
 * refusals by limits and by data bindings, and the progress that long changes report.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "model/SheetModel.h"
#include "platform/Prompts.h"
#include "platform/WorkProgress.h"
#include "support/model/Consistency.h"
#include "support/model/DataSeams.h"
#include "support/model/RowEdits.h"

namespace {

// The prompts are declared before the sheet, so they are built first and destroyed last: the sheet
// has them around it for its whole life. The expected numbers in these tests rest on a new sheet
// of 6 x 6, rows of 18, columns of 60 and margins of 30.
class RowsColsTest : public ::testing::Test
{
protected:
    ScriptedPrompts prompts;
    TSheetModel sheet;

    // Makes the cell when the slot is empty, so merely naming a cell here changes what GetCell
    // returns later. Do not keep the reference over SetRows or SetCols with another count, which
    // lose every cell.
    TCellInfo &Cell(int r, int c) { return *sheet.EnsureCell(r, c); }
    // The leading :: is needed in these wrappers: a member's name hides the free helper of the
    // same name, and the call with the sheet as first argument would not compile.
    void FillPositions(int rows, int cols) { ::FillPositions(sheet, rows, cols); }
    QString TextAt(int r, int c) const { return ::TextAt(sheet, r, c); }
    QStringList RowTexts(int r) const { return ::RowTexts(sheet, r); }
    QStringList ColTexts(int c) const { return ::ColTexts(sheet, c); }
};

} // namespace

TEST_F(RowsColsTest, IndexHelpers)
{
    // Cell indexes run along the rows. With 4 columns, index 9 is row 9 / 4 = 2 and column 9 % 4 =
    // 1.
    sheet.SetCols(4);
    EXPECT_EQ(sheet.IndexToRow(9), 2);
    EXPECT_EQ(sheet.IndexToCol(9), 1);
    EXPECT_EQ(sheet.IndexToRow(-1), -1);
    EXPECT_EQ(sheet.IndexToCol(-1), -1);
    EXPECT_TRUE(sheet.IsInvalidRow(6));
    EXPECT_TRUE(sheet.IsInvalidRow(-1));
    EXPECT_FALSE(sheet.IsInvalidRow(5));
    EXPECT_TRUE(sheet.IsInvalidCol(4));
    EXPECT_TRUE(sheet.IsInvalidCell(0, 4));
    // 2 * 4 + 3 = 11. Row 6 lies outside the six rows and gives -1, not the 24 that the same sum
    // would yield.
    EXPECT_EQ(sheet.CellIndex(2, 3), 11);
    EXPECT_EQ(sheet.CellIndex(6, 0), -1);
    // Without columns an index cannot be divided into row and column, so even a positive index
    // answers -1.
    sheet.SetCols(0);
    EXPECT_EQ(sheet.IndexToRow(3), -1);
    EXPECT_TRUE(sheet.IsInvalidRow(0)) << "a sheet without columns has no valid row";
}

// A count the sheet cannot take changes nothing, and the count writers say
// whether the sheet has the count asked for.
TEST_F(RowsColsTest, CountsOutsideTheLimitsAreRefusedAndSaidSo)
{
    // Each entry runs on a model of its own, so Rows and Cols show what that one write left
    // behind, whether it was taken or refused.
    const struct
    {
        const char *Name;
        std::function<bool(TSheetModel &)> Write;
        // The value the writer is expected to return. It is true as well for a count the sheet
        // already has.
        bool Taken;
        int Rows, Cols; // afterwards, from 6 x 6
    } writes[] = {
        {"rows -1", [](TSheetModel &m) { return m.SetRows(-1); }, false, 6, 6},
        {"columns -3", [](TSheetModel &m) { return m.SetCols(-3); }, false, 6, 6},
        {"rows past the limit", [](TSheetModel &m) { return m.SetRows(TSheetModel::MaxRows + 1); }, false, 6, 6},
        {"columns past the limit", [](TSheetModel &m) { return m.SetCols(TSheetModel::MaxCols + 1); }, false, 6, 6},
        {"cells past the limit",
         [](TSheetModel &m) {
             // The column change is valid by itself and stays, hence 17 in the expected counts.
             // The row limit by itself is valid too; it is the product of both that passes the
             // cell limit, as 16 columns are the most that fit beside MaxRows.
             m.SetCols(17);
             return m.SetRows(TSheetModel::MaxRows);
         },
         false, 6, 17},
        {"row count past the limit", [](TSheetModel &m) { return m.ChangeRowCount(TSheetModel::MaxRows + 1); }, false,
         6, 6},
        {"rows as many as there are", [](TSheetModel &m) { return m.SetRows(6); }, true, 6, 6},
        {"columns as many as there are", [](TSheetModel &m) { return m.SetCols(6); }, true, 6, 6},
        {"rows up to the limit", [](TSheetModel &m) { return m.SetRows(TSheetModel::MaxRows); }, true,
         TSheetModel::MaxRows, 6},
        {"columns", [](TSheetModel &m) { return m.SetCols(9); }, true, 6, 9},
        {"row count", [](TSheetModel &m) { return m.ChangeRowCount(0); }, true, 0, 6},
    };
    for (const auto &w : writes) {
        SCOPED_TRACE(w.Name);
        TSheetModel model;
        EXPECT_EQ(w.Write(model), w.Taken);
        EXPECT_EQ(model.GetRows(), w.Rows);
        EXPECT_EQ(model.GetCols(), w.Cols);
    }
    // A template's reader: the counts beside the other axis's present one.
    TSheetModel read;
    // Clearing first leaves no column count that could stand in the way of MaxRows. The order
    // matters after that: once the rows are set, the columns are measured against them, so 17 are
    // refused and 16 are taken.
    read.ClearGrid();
    EXPECT_FALSE(read.InitRows(-1));
    EXPECT_TRUE(read.InitRows(TSheetModel::MaxRows));
    EXPECT_FALSE(read.InitColumns(TSheetModel::MaxCells / TSheetModel::MaxRows + 1));
    EXPECT_TRUE(read.InitColumns(TSheetModel::MaxCells / TSheetModel::MaxRows));
    EXPECT_EQ(read.GetCols(), 16);

    // 5000 columns by 6 rows is a modest 30000 cells. It makes the row changes below fail on the
    // cell total and not on the row limit.
    sheet.SetCols(5000);
    EXPECT_FALSE(sheet.SetRows(5000)); // 25 million cells
    EXPECT_EQ(sheet.GetRows(), 6);
    EXPECT_EQ(sheet.GetCols(), 5000);
    // 4000 more rows would make 4006 * 5000, about 20 million cells, past the limit for appending
    // and inserting alike. The negative and the zero count after them are no change at all.
    sheet.AppendRows(4000, false);
    sheet.InsertRows(0, 4000, false);
    sheet.AppendRows(-2, false);
    sheet.InsertRows(0, 0, false);
    EXPECT_EQ(sheet.GetRows(), 6);
    // 5000 + INT_MAX does not fit in an int, so the limit check must hold without relying on that
    // sum.
    sheet.AppendCols(INT_MAX, false);
    sheet.InsertCols(0, INT_MAX);
    EXPECT_EQ(sheet.GetCols(), 5000);
    ExpectConsistent(sheet);
}

TEST_F(RowsColsTest, RowAndColumnWritersRebuildTheSheet)
{
    Cell(1, 1).SetText("x");
    sheet.SetCols(6);
    EXPECT_EQ(TextAt(1, 1), "x") << "the current count changes nothing";
    sheet.SetRows(6);
    EXPECT_EQ(TextAt(1, 1), "x");
    // Seven columns by six rows need 6 * 7 = 42 slots. The last right edge is 7 * 60 = 420, and
    // the two margins of 30 make the page 480 wide.
    sheet.SetCols(7);
    EXPECT_EQ(TextAt(1, 1), "-") << "another count loses every cell";
    EXPECT_EQ(sheet.GetCellList().GetCount(), 42);
    EXPECT_EQ(sheet.GetColumn(6)->GetRightEdge(), 420);
    EXPECT_EQ(sheet.GetPageWidth(), 480);
    ExpectConsistent(sheet);
    Cell(0, 0).SetText("y");
    // The row direction follows the same rule: the cell is lost, the third bottom is 3 * 18 = 54,
    // and the margins bring the page height to 114.
    sheet.SetRows(3);
    EXPECT_EQ(TextAt(0, 0), "-");
    EXPECT_EQ(sheet.GetRowRecord(2).BottomEdge, 54);
    EXPECT_EQ(sheet.GetPageHeight(), 114);
    ExpectConsistent(sheet);
}

TEST_F(RowsColsTest, RowCountIsRefusedWhileTheDataSetHoldsRecords)
{
    // The seam is handed over by unique_ptr, so the sheet owns it from here on.
    sheet.SetDataSeams(std::make_unique<BoundSeam>());
    sheet.SetRows(3);
    EXPECT_EQ(sheet.GetRows(), 6);
}

TEST_F(RowsColsTest, InitRowsAndColumnsLeaveTheCellsAlone)
{
    // InitRows and InitColumns set up the axes without touching the cell list, which still has 0
    // slots while the counts say 4 x 3. The caller has to follow with ResizeCellList and
    // RecalcPositions, and the consistency check waits until both are done.
    sheet.ClearGrid();
    sheet.InitRows(4);
    sheet.InitColumns(3);
    EXPECT_EQ(sheet.GetRows(), 4);
    EXPECT_EQ(sheet.GetColumnCount(), 3);
    EXPECT_EQ(sheet.GetCellList().GetCount(), 0);
    sheet.ResizeCellList(4, 3);
    sheet.RecalcPositions();
    ExpectConsistent(sheet);
}

TEST_F(RowsColsTest, AppendRowsCopiesTheLastRowsFormat)
{
    sheet.SetRows(3);
    sheet.SetCols(3);
    // Colour and tag belong to the format and are copied to the new rows; the text is content and
    // is not. The reference is used for setting up and not after the append.
    TCellInfo &last = Cell(2, 1);
    last.SetBackColor(clRed);
    last.SetText("text");
    last.SetTag("tag");
    sheet.AppendRows(2, true);
    EXPECT_EQ(sheet.GetRows(), 5);
    for (int r = 3; r < 5; ++r) {
        // The cell must exist before its members are read, so a missing one ends the test here
        // instead of dereferencing null.
        ASSERT_NE(sheet.GetCell(r, 1), nullptr);
        EXPECT_EQ(sheet.GetCell(r, 1)->GetBackColor(), clRed);
        EXPECT_EQ(sheet.GetCell(r, 1)->GetTag(), "tag");
        EXPECT_EQ(sheet.GetCell(r, 1)->GetText(), "");
        EXPECT_EQ(sheet.GetCell(r, 0), nullptr) << "no template, no cell";
    }
    // Back at 0: an update bracket opened while the rows were added has been closed again.
    EXPECT_EQ(sheet.GetUpdateCount(), 0);
    ExpectConsistent(sheet);

    // Without the copy flag the new row gets no cells, even though the row above it has one in
    // column 1. Six rows of 18 end at 108, and the margins make 168.
    sheet.AppendRows(1, false);
    EXPECT_EQ(sheet.GetCell(5, 1), nullptr);
    EXPECT_EQ(sheet.GetRowRecord(5).BottomEdge, 108);
    EXPECT_EQ(sheet.GetPageHeight(), 168);
    ExpectConsistent(sheet);
}

TEST_F(RowsColsTest, AppendRowsCopiesTheLastRowsRecord)
{
    // Height and StoredHeight are set together, here and in the other edits, so that the record
    // does not disagree with itself about its size.
    EditRowRecord(sheet, 5, [](TGridRow &last) {
        last.Height = last.StoredHeight = 25;
        last.RecordNo = 9;
        last.Kind = 2;
    });
    sheet.AppendRows(1, false);
    const TGridRow record = sheet.GetRowRecord(6);
    const TGridRow *added = &record;
    // Only the height passes to the new row. The record number and the kind describe the row they
    // stand on, so the new row starts with 0 in both. Its bottom is five rows of 18, then 25
    // twice: 140.
    EXPECT_EQ(added->Height, 25);
    EXPECT_EQ(added->RecordNo, 0);
    EXPECT_EQ(added->Kind, 0);
    EXPECT_EQ(added->BottomEdge, 90 + 25 + 25);

    // A last row of one pixel or less (hidden ones included) gives default
    // rows; from two pixels on its height is copied.
    const struct
    {
        int Height;
        bool Visible;
        int Expected;
    } cases[] = {{0, false, 18}, {1, true, 18}, {2, true, 2}};
    for (const auto &c : cases) {
        // The row edited is the last one at that moment, so each round works on a row that the
        // round before it added.
        EditRowRecord(sheet, sheet.GetRows() - 1, [&](TGridRow &last) {
            last.Height = last.StoredHeight = c.Height;
            last.Visible = c.Visible;
        });
        sheet.AppendRows(2, false);
        // Both added rows are checked, since a wrong size or a hidden flag could be passed on from
        // the first to the second. A hidden template still gives visible rows.
        for (int r : {sheet.GetRows() - 2, sheet.GetRows() - 1}) {
            EXPECT_EQ(sheet.GetRowRecord(r).Height, c.Expected) << "last row of " << c.Height;
            EXPECT_TRUE(sheet.GetRowRecord(r).Visible) << "last row of " << c.Height;
        }
    }
    ExpectConsistent(sheet);
}

TEST_F(RowsColsTest, AppendedRowsJoinAMergeThatReachesTheLastRow)
{
    // The merge is built by hand: the spans go into the master's style record, then Add and
    // Refresh bring the merge list and the covered cells into line. At (4, 1) with 2 x 2 it covers
    // rows 4 and 5, so it ends on the last row.
    TCellInfo *master = sheet.EnsureCell(4, 1);
    master->EnsureCellStyle();
    master->GetStyleRecord()->Rows = 2;
    master->GetStyleRecord()->Cols = 2;
    sheet.Merges().Add(master);
    sheet.Merges().Refresh();
    ExpectConsistent(sheet);
    sheet.AppendRows(1, true);
    // The span grows from 2 rows to 3 and keeps its 2 columns. Cell (6, 2) lies in the new row and
    // is covered; the master itself must not carry the mark of a covered cell.
    EXPECT_EQ(master->GetRows(), 3);
    EXPECT_EQ(master->GetCols(), 2);
    EXPECT_FALSE(sheet.GetCell(6, 2)->IsShownCell());
    EXPECT_FALSE(master->GetMergeMark());
    ExpectConsistent(sheet);
}

TEST_F(RowsColsTest, AppendColsCopiesTheLastColumnsFormat)
{
    // A width unlike the default shows where the new columns take theirs from. Five columns of 60
    // end at 300, and columns 5, 6 and 7 of 75 each bring the last edge to 525.
    sheet.GetColumn(5)->SetWidth(75);
    Cell(2, 5).SetBackColor(clGreen);
    sheet.AppendCols(2, true);
    EXPECT_EQ(sheet.GetCols(), 8);
    EXPECT_EQ(sheet.GetColumn(6)->GetWidth(), 75);
    EXPECT_EQ(sheet.GetColumn(7)->GetRightEdge(), 300 + 75 * 3);
    EXPECT_EQ(sheet.GetCell(2, 7)->GetBackColor(), clGreen);
    EXPECT_EQ(sheet.GetCell(3, 7), nullptr);
    ExpectConsistent(sheet);
}

TEST_F(RowsColsTest, InsertRowsKeepsEveryCellAtItsSlot)
{
    // Each filled cell holds its own position as text, so after a move the text tells where the
    // cell came from. A "-" in the expected lists stands for a slot without a cell.
    FillPositions(5, 3);
    sheet.InsertRows(2, 2, false);
    EXPECT_EQ(sheet.GetRows(), 7);
    EXPECT_EQ(ColTexts(1), (QStringList{"0,1", "1,1", "-", "-", "2,1", "3,1", "4,1"}));
    ExpectConsistent(sheet);
    // The sheet has 7 rows here. Position 99 is pulled back to the last one, index 6, so the new
    // row lands there and the row with "4,0" moves to index 7.
    sheet.InsertRows(99, 1, false);
    EXPECT_EQ(ColTexts(0), (QStringList{"0,0", "1,0", "-", "-", "2,0", "3,0", "-", "4,0"}))
        << "a position past the end inserts before the last row";
    ExpectConsistent(sheet);
}

TEST_F(RowsColsTest, InsertedRowsTakeTheHeightAboveAndShiftTheBottoms)
{
    // Row 1 is the one above the insert position and lends its 30 to both new rows: 18 + 30 + 60 =
    // 108 is the bottom of row 3. The four old rows below follow with 18 each, which puts the last
    // bottom at 180.
    EditRowRecord(sheet, 1, [](TGridRow &above) { above.Height = above.StoredHeight = 30; });
    sheet.InsertRows(2, 2, false);
    EXPECT_EQ(sheet.GetRowRecord(2).Height, 30);
    EXPECT_EQ(sheet.GetRowRecord(3).Height, 30);
    EXPECT_EQ(sheet.GetRowRecord(3).BottomEdge, 18 + 30 + 60);
    EXPECT_EQ(sheet.GetRowRecord(7).BottomEdge, 18 + 30 + 60 + 4 * 18);
    ExpectConsistent(sheet);
}

TEST_F(RowsColsTest, NewRowsAndColumnsCopyOnlySizesAboveOnePixel)
{
    // The neighbour of the new rows or columns lends its size from two pixels
    // on; one pixel or less gives the sheet's default size.
    for (int size : {1, 2}) {
        const int expectedHeight = size > 1 ? size : 18;
        const int expectedWidth = size > 1 ? size : 60;

        // The sheet is kept between the rounds and keeps growing, so the neighbour's size is set
        // again right before each insert or append.
        EditRowRecord(sheet, 1, [&](TGridRow &above) { above.Height = above.StoredHeight = size; });
        sheet.InsertRows(2, 1, false);
        EXPECT_EQ(sheet.GetRowRecord(2).Height, expectedHeight) << "inserted row after " << size;

        sheet.GetColumn(1)->SetWidth(size);
        sheet.InsertCols(2, 1);
        EXPECT_EQ(sheet.GetColumn(2)->GetWidth(), expectedWidth) << "inserted column after " << size;

        // Appending reads the last column, whereas the insert above read the column to the left of
        // the new one.
        sheet.GetColumn(sheet.GetCols() - 1)->SetWidth(size);
        sheet.AppendCols(1, false);
        EXPECT_EQ(sheet.GetColumn(sheet.GetCols() - 1)->GetWidth(), expectedWidth) << "appended column after " << size;
        ExpectConsistent(sheet);
    }
}

TEST_F(RowsColsTest, InsertRowsAtTheTopCopiesOnlyForOneRow)
{
    // At the top there is no row above to copy from. After one row is inserted, the old row 0
    // stands at row 1 and serves as the template, so the new row turns red as well.
    Cell(0, 0).SetBackColor(clRed);
    sheet.InsertRows(0, 1, true);
    ASSERT_NE(sheet.GetCell(0, 0), nullptr);
    EXPECT_EQ(sheet.GetCell(0, 0)->GetBackColor(), clRed);
    EXPECT_EQ(sheet.GetCell(1, 0)->GetBackColor(), clRed);

    // With three new rows the red ones move down to rows 3 and 4, out of reach of the copy.
    sheet.InsertRows(0, 3, true);
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(sheet.GetCell(r, 0), nullptr) << "row 1 is a new row then: nothing to copy";
    EXPECT_EQ(sheet.GetUpdateCount(), 0);
    ExpectConsistent(sheet);
}

TEST_F(RowsColsTest, InsertColsAlwaysCopiesTheFormatOnTheLeft)
{
    FillPositions(3, 4);
    Cell(1, 1).SetBackColor(clYellow);
    sheet.GetColumn(1)->SetWidth(45);
    // InsertCols takes no copy flag. Column 1, left of the position, is the template for both new
    // columns, in format and in width.
    sheet.InsertCols(2, 2);
    EXPECT_EQ(sheet.GetCols(), 6);
    // The empty strings are cells that exist but hold no text: the yellow was copied and "1,1" was
    // not. An empty slot would read "-".
    EXPECT_EQ(RowTexts(1), (QStringList{"1,0", "1,1", "", "", "1,2", "1,3"}));
    EXPECT_EQ(sheet.GetCell(1, 3)->GetBackColor(), clYellow);
    EXPECT_EQ(sheet.GetColumn(2)->GetWidth(), 45);
    // Column 0 keeps its 60; columns 1, 2 and 3 are 45 wide, so the edge lies at 195.
    EXPECT_EQ(sheet.GetColumn(3)->GetRightEdge(), 60 + 45 * 3);
    EXPECT_EQ(sheet.GetUpdateCount(), 0);
    ExpectConsistent(sheet);
}

// New lines take the look their template holds and nothing more: a position
// whose template holds no look of its own (a text alone, no cell at all)
// stays without a cell, the others get their template's style, font or list,
// and the template line's cells keep what they had. A merge that covers the
// template grows over the new lines, its covered cells marked.
TEST_F(RowsColsTest, NewLinesHoldWhatTheirTemplateHolds)
{
    enum class Change { InsertRows, AppendRows, InsertCols, AppendCols };
    const struct
    {
        const char *Name;
        Change Run;
        bool Merged; // places 0 and 1 of the template line lie in a merge over it and the line before
    } cases[] = {
        {"insert rows", Change::InsertRows, false}, {"append rows", Change::AppendRows, false},
        {"insert columns", Change::InsertCols, false}, {"append columns", Change::AppendCols, false},
        {"insert rows under a merge", Change::InsertRows, true},
        {"insert columns beside a merge", Change::InsertCols, true},
    };
    // Enough new lines for a copy that goes wrong after the first few to be noticed; each of them
    // is checked below.
    constexpr int Added = 40;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TSheetModel model;
        // Folds the four operations into two questions: which axis grows, and whether the template
        // is the last line. The rest of the body can then speak of lines and places for rows and
        // columns alike.
        const bool rows = c.Run == Change::InsertRows || c.Run == Change::AppendRows;
        const bool append = c.Run == Change::AppendRows || c.Run == Change::AppendCols;
        const int templ = append ? 5 : 2;
        // (row, col) of place p on line l along the axis that grows.
        const auto at = [rows](int line, int place) { return rows ? std::pair{line, place} : std::pair{place, line}; };
        // Looks only and may give null, while made creates the cell. Checks have to use this one,
        // or they would create the very cells whose absence they test.
        const auto cell = [&](int line, int place) {
            const auto [r, col] = at(line, place);
            return model.GetCell(r, col);
        };
        const auto made = [&](int line, int place) {
            const auto [r, col] = at(line, place);
            return model.EnsureCell(r, col);
        };
        // Places: 0 a text, 1 a text on yellow, 2 a font, 3 nothing, 4 a
        // text, 5 a pick list.
        made(templ, 0)->SetText("text");
        made(templ, 1)->SetText("yellow");
        cell(templ, 1)->SetBackColor(clYellow);
        // Starts from the sheet's own font and changes just the size, so the size is the one thing
        // that sets this cell apart.
        FontData font = model.GetFont();
        font.Size = 15;
        made(templ, 2)->SetFont(font);
        made(templ, 4)->SetText("text");
        made(templ, 5)->SetItems({"a", "b"});
        // The merge takes places 0 and 1 of the line before the template and of the template
        // itself. Its master is on the line before, so both template cells are covered ones.
        if (c.Merged) {
            const auto [r0, c0] = at(templ - 1, 0);
            const auto [r1, c1] = at(templ, 1);
            model.MergeCells(r0, c0, r1, c1);
        }
        // Read after the merge, which may itself change the covered cell. The check after the run
        // compares with this value to prove that copying did not give the template a style.
        const bool heldText0 = cell(templ, 0)->HasStyle();
        switch (c.Run) {
        case Change::InsertRows:
            model.InsertRows(templ + 1, Added, true);
            break;
        case Change::AppendRows:
            model.AppendRows(Added, true);
            break;
        case Change::InsertCols:
            model.InsertCols(templ + 1, Added);
            break;
        case Change::AppendCols:
            model.AppendCols(Added, true);
            break;
        }
        ASSERT_EQ(rows ? model.GetRows() : model.GetCols(), 6 + Added);
        // The new lines follow the template directly in both modes: 3 to 42 for an insert, 6 to 45
        // for an append.
        for (int line = templ + 1; line <= templ + Added; ++line) {
            SCOPED_TRACE(line);
            // Place 0 gets a cell on the new lines just when the merge reaches over them, as a
            // covered cell; its text alone would not bring one.
            EXPECT_EQ(cell(line, 0) != nullptr, c.Merged) << "a text alone is no look";
            EXPECT_EQ(cell(line, 3), nullptr);
            EXPECT_EQ(cell(line, 4), nullptr) << "a text alone is no look";
            ASSERT_TRUE(cell(line, 1) && cell(line, 2) && cell(line, 5));
            EXPECT_EQ(cell(line, 1)->GetBackColor(), clYellow);
            EXPECT_EQ(cell(line, 1)->GetText(), QString());
            EXPECT_EQ(cell(line, 2)->GetFont().Size, 15);
            EXPECT_EQ(cell(line, 5)->GetItems(), (QStringList{"a", "b"}));
            if (c.Merged) {
                EXPECT_FALSE(cell(line, 0)->IsShownCell());
                EXPECT_FALSE(cell(line, 1)->IsShownCell());
            }
        }
        EXPECT_EQ(cell(templ, 0)->HasStyle(), heldText0);
        EXPECT_FALSE(cell(templ, 4)->HasStyle()) << "the template's neighbours keep what they had";
        if (c.Merged) {
            const TCellInfo *master = cell(templ - 1, 0);
            // Two lines before and 40 added make a span of 42. The insert position lies just past
            // the merge's last line, and the merge grows all the same because its last line is the
            // template.
            EXPECT_EQ(rows ? master->GetRows() : master->GetCols(), 2 + Added);
            EXPECT_FALSE(master->GetMergeMark());
        }
        ExpectConsistent(model);
        ExpectMergesExact(model);
    }
}

TEST_F(RowsColsTest, GroupedSheetsRefuseStructuralChanges)
{
    sheet.SetDataSeams(std::make_unique<GroupedSeam>());
    sheet.InsertRows(1, 1, false);
    sheet.InsertCols(1, 1);
    sheet.DeleteRow(1);
    sheet.DeleteCol(1);
    // Must stop the test when it fails, since the loop indexes the recorded calls 0 to 3. Their
    // order is that of the four calls above.
    ASSERT_EQ(prompts.CallCount(), 4);
    const QStringList expected{"Can not insert row on a grouped grid", "Can not insert column on a grouped grid",
                               "Can not delete row on a grouped grid", "Can not delete column on a grouped grid"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(prompts.Calls()[i].Text, expected[i]);
        EXPECT_EQ(prompts.Calls()[i].Caption, QString::fromUtf8("提示"));
        EXPECT_EQ(prompts.Calls()[i].Flags, MB_OK | MB_ICONINFORMATION);
    }
    // A refusal comes with a prompt and leaves both counts as they were.
    EXPECT_EQ(sheet.GetRows(), 6);
    EXPECT_EQ(sheet.GetCols(), 6);
}

TEST_F(RowsColsTest, DeleteRowSweep)
{
    FillPositions(6, 3);
    sheet.DeleteRow(2);
    EXPECT_EQ(ColTexts(2), (QStringList{"0,2", "1,2", "3,2", "4,2", "5,2"}));
    ExpectConsistent(sheet);
    // DeleteRow pulls a position outside the sheet to the nearest row: -7 removes the first row,
    // 99 the last. Three rows are left, ending at 3 * 18 = 54.
    sheet.DeleteRow(-7);
    EXPECT_EQ(ColTexts(0), (QStringList{"1,0", "3,0", "4,0", "5,0"}));
    sheet.DeleteRow(99);
    EXPECT_EQ(ColTexts(0), (QStringList{"1,0", "3,0", "4,0"}));
    EXPECT_EQ(sheet.GetRowRecord(2).BottomEdge, 54);
    ExpectConsistent(sheet);
}

TEST(DeleteRows, ABlockGoesAsItsRowsWouldGoOneByOneFromTheLast)
{
    // Positions, merges across and inside the blocks, formulas whose
    // references lie before, inside, across and after them, row heights.
    const auto build = [](TSheetModel &s) {
        FillPositions(s, 12, 3);
        // Every row gets a height of its own, 18 to 29, so a size that ends up on the wrong row
        // shows in the snapshot.
        for (int r = 0; r < 12; ++r)
            s.SetRowHeight(r, 18 + r);
        s.MergeCells(2, 0, 4, 0);
        s.MergeCells(8, 0, 8, 1);
        const char *formulas[] = {"=A1", "=A6", "=Sum(A2:A11)", "=Sum(A5:A7)", "=A12", "=Sum(B4:B6)+A10"};
        for (int i = 0; i < 6; ++i)
            s.EnsureCell(i * 2, 2)->SetText(QString::fromLatin1(formulas[i]));
    };
    // Writes a sheet down as one line of text for each row: texts, size, bottom edge and the spans
    // of merges. Two sheets then compare as string lists, and a mismatch names the row that
    // differs.
    const auto snapshot = [](const TSheetModel &s) {
        QStringList lines;
        for (int r = 0; r < s.GetRows(); ++r) {
            QStringList row = RowTexts(s, r);
            row << QString::number(s.RowAxis().Size(r)) << QString::number(s.RowAxis().Edge(r));
            for (int c = 0; c < s.GetCols(); ++c)
                if (const TCellInfo *cell = s.GetCell(r, c); cell && (cell->GetRows() > 1 || cell->GetCols() > 1))
                    row << QStringLiteral("merge %1x%2").arg(cell->GetRows()).arg(cell->GetCols());
            lines << row.join(QLatin1Char('|'));
        }
        return lines;
    };
    // The blocks cut the merges in different ways. {3, 2} takes the last two rows of the merge on
    // rows 2 to 4; {4, 5} takes its last row and the whole merge on row 8; {1, 10} leaves just the
    // first and the last row.
    const struct
    {
        int Row;
        int Count;
    } blocks[] = {{0, 3}, {3, 2}, {4, 5}, {9, 3}, {1, 10}, {11, 1}};
    for (const auto &block : blocks) {
        SCOPED_TRACE(testing::Message() << "rows " << block.Row << " + " << block.Count);
        TSheetModel whole;
        TSheetModel single;
        build(whole);
        build(single);
        whole.DeleteRows(block.Row, block.Count);
        // Going from the last row to the first keeps the remaining numbers valid. For rows 3 and
        // 4, deleting 3 first would move row 4 to 3, and the next call would hit the former row 5.
        for (int r = block.Row + block.Count - 1; r >= block.Row; --r)
            single.DeleteRow(r);
        ASSERT_EQ(whole.GetRows(), 12 - block.Count);
        EXPECT_EQ(snapshot(whole), snapshot(single));
        ExpectConsistent(whole);
    }
    // A block past the last row changes nothing.
    TSheetModel sheet;
    build(sheet);
    const QStringList before = snapshot(sheet);
    // Rows 10 and 11 exist, but 10 + 3 is past 12, so not even those two go. A negative start is
    // refused as well: unlike DeleteRow, the block call does not pull positions into the sheet.
    sheet.DeleteRows(10, 3);
    sheet.DeleteRows(-1, 2);
    EXPECT_EQ(snapshot(sheet), before);
}

TEST_F(RowsColsTest, DeletingTheOnlyRowOrColumnEmptiesThatAxis)
{
    sheet.SetRows(1);
    sheet.DeleteRow(0);
    EXPECT_EQ(sheet.GetRows(), 0);
    EXPECT_EQ(sheet.GetCols(), 6);
    ExpectConsistent(sheet);
    // An axis that was emptied can be filled again. Deleting the single column afterwards leaves
    // the two rows standing without any cells.
    sheet.SetRows(2);
    sheet.SetCols(1);
    sheet.DeleteCol(0);
    EXPECT_EQ(sheet.GetCols(), 0);
    EXPECT_EQ(sheet.GetRows(), 2);
    ExpectConsistent(sheet);
}

TEST_F(RowsColsTest, DeletingAColumnInsideAMergeKeepsTheRest)
{
    // The merge covers columns 1 to 3 of row 1. The deletions first take a covered column, then
    // the master's own.
    TCellInfo *master = sheet.EnsureCell(1, 1);
    master->EnsureCellStyle();
    master->GetStyleRecord()->Cols = 3;
    sheet.Merges().Add(master);
    sheet.Merges().Refresh();
    ExpectConsistent(sheet);

    sheet.DeleteCol(2);
    // The master keeps its place and its object; only its span shrinks from 3 to 2. The former
    // column 3 is now column 2 and still covered.
    EXPECT_EQ(sheet.GetCell(1, 1), master);
    EXPECT_EQ(master->GetCols(), 2);
    EXPECT_FALSE(sheet.GetCell(1, 2)->IsShownCell());
    ExpectConsistent(sheet);

    // This removes the master's own column, so the master pointer must not be used from here on;
    // the cell is fetched again by position.
    sheet.DeleteCol(1);
    TCellInfo *next = sheet.GetCell(1, 1);
    ASSERT_NE(next, nullptr);
    EXPECT_TRUE(next->IsShownCell());
    EXPECT_EQ(sheet.Merges().Masters().GetCount(), 0) << "a one-column rest is no merge";
    ExpectConsistent(sheet);
}

TEST_F(RowsColsTest, DeletingTheFirstColumnOfAMergeMovesTheMaster)
{
    TCellInfo *master = sheet.EnsureCell(0, 1);
    master->EnsureCellStyle();
    master->GetStyleRecord()->Cols = 3;
    master->GetStyleRecord()->Rows = 2;
    sheet.Merges().Add(master);
    sheet.Merges().Refresh();
    sheet.DeleteCol(1);
    // The cell that stood right of the old master has moved to column 1 and taken over the merge,
    // one column narrower and still two rows high.
    TCellInfo *moved = sheet.GetCell(0, 1);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->GetCols(), 2);
    EXPECT_EQ(moved->GetRows(), 2);
    EXPECT_FALSE(sheet.GetCell(1, 2)->IsShownCell());
    // Covered cells hold the position of their master, which has to follow when another cell takes
    // that role.
    EXPECT_EQ(sheet.GetCell(1, 2)->GetMergeMasterCol(), 1);
    ExpectConsistent(sheet);
}

TEST_F(RowsColsTest, DeletingARowUnderAMergeMovesItsCoveredCells)
{
    // The merge covers rows 3 and 4 in columns 0 and 1. Deleting row 1 above it moves it up as a
    // whole, so the master's own row and the row noted in its covered cells both become 2.
    TCellInfo *master = sheet.EnsureCell(3, 0);
    master->EnsureCellStyle();
    master->GetStyleRecord()->Rows = 2;
    master->GetStyleRecord()->Cols = 2;
    sheet.Merges().Add(master);
    sheet.Merges().Refresh();
    sheet.DeleteRow(1);
    EXPECT_EQ(master->GetRow(), 2);
    EXPECT_EQ(sheet.GetCell(3, 1)->GetMergeMasterRow(), 2);
    ExpectConsistent(sheet);
    // Takes the merge's second row. One row by two columns is left, which is still a merge, so the
    // master stays in the list.
    sheet.DeleteRow(3);
    EXPECT_EQ(master->GetRows(), 1);
    EXPECT_EQ(sheet.Merges().Masters().GetCount(), 1);
    ExpectConsistent(sheet);
}

TEST_F(RowsColsTest, BoundSheetsKeepDataRowsThatShowARecord)
{
    // A binding that reports an active data set and overrides nothing else is enough to have the
    // sheet number its rows.
    class DataRows : public TGridDataBinding
    {
    public:
        bool HasActiveDataSet() const override { return true; }
    };
    sheet.SetDataSeams(std::make_unique<DataRows>());
    sheet.AppendRows(1, false); // numbers the data rows 1 .. 7
    EXPECT_TRUE(sheet.GetDataRowsNumbered());
    EXPECT_EQ(sheet.GetRowRecord(2).RecordNo, 3);
    // Row 2 carries record 3, so the call is ignored and the count stays 7. Once its record number
    // is 0, the same call removes the row.
    sheet.DeleteRow(2);
    EXPECT_EQ(sheet.GetRows(), 7) << "the row shows a record";
    sheet.GetRowInfo(2)->RecordNo = 0;
    sheet.DeleteRow(2);
    EXPECT_EQ(sheet.GetRows(), 6);
    ExpectConsistent(sheet);
}

// The formats copied into a long new line (a column of a tall sheet) count
// their steps as they go: whoever shows the progress hears of it before
// the line is done, and hears of every cell by the end.
TEST_F(RowsColsTest, ALongNewLineCountsItsStepsAsItGoes)
{
    constexpr int Rows = 20000;
    // Keeps each report as a pair of steps done and steps in total, in the order in which they
    // arrive.
    struct TReports : TWorkProgress::IListener
    {
        std::vector<std::pair<qint64, qint64>> Heard;
        void WorkProgress(qint64 done, qint64 total) override { Heard.emplace_back(done, total); }
    };
    const struct
    {
        const char *Name;
        std::function<void(TSheetModel &)> Add;
        // For 20000 rows the append counts 20000 steps. The insert at column 1 of a two-column
        // sheet counts 40000 for moving and 20000 for the new cells, 60000 in all.
        qint64 Steps; // a step a new cell, and for an insert first a step a cell moved aside
    } cases[] = {
        {"添加列", [](TSheetModel &s) { s.AppendCols(1, true); }, Rows},
        {"插入列", [](TSheetModel &s) { s.InsertCols(1, 1); }, qint64(Rows) * 2 + Rows},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TSheetModel grown;
        // Both counts are set before the cells are filled, since changing a count loses the cells.
        // Each cell gets a colour, so whichever column is the template has a look to copy in every
        // row.
        grown.SetCols(2);
        grown.SetRows(Rows);
        for (int r = 0; r < Rows; ++r)
            for (int col = 0; col < 2; ++col)
                grown.EnsureCell(r, col)->SetBackColor(clYellow);
        TReports reports;
        {
            // The first report comes without delay, so the test does not depend on how fast the
            // work runs. Both guards end with the block, and the listener is gone before its
            // reports are read.
            TWorkProgress::TFirstReportAfter atOnce(0);
            TWorkProgress::TListen listen(reports);
            c.Add(grown);
        }
        ASSERT_FALSE(reports.Heard.empty());
        EXPECT_EQ(reports.Heard.front().second, c.Steps);
        EXPECT_GT(reports.Heard.front().first, 0);
        EXPECT_LT(reports.Heard.front().first, c.Steps) << "heard of before the line is done";
        ASSERT_EQ(grown.GetCols(), 3);
        // The new column is 2 after the append and 1 after the insert. Checking both columns, at
        // the first and the last row, serves either case.
        for (int col = 1; col < 3; ++col) {
            ASSERT_TRUE(grown.GetCell(0, col) && grown.GetCell(Rows - 1, col));
            EXPECT_EQ(grown.GetCell(0, col)->GetBackColor(), clYellow);
            EXPECT_EQ(grown.GetCell(Rows - 1, col)->GetBackColor(), clYellow);
        }
    }
}

// Inserts of more lines than a run of the work moves at a time (the row
// sizes, records and cell slots move in runs, the windows answering between
// them): every cell, size and record lands where one move would put it, and
// deleting the new rows again gives the sheet back as it was.
TEST_F(RowsColsTest, RowsMovedInManyRunsLandWhereOneMoveWouldPutThem)
{
    constexpr int Rows = 150000;
    constexpr int Cols = 4;
    constexpr int At = 10000;
    constexpr int Count = 140000;
    // Holds the sizes to the purpose of the test: the 140000 rows moved, the 140000 added and the
    // 560000 slots moved each need more than two runs. A larger run size stops the build here
    // instead of quietly turning the test into one of a single move.
    static_assert(Rows - At > 2 * int(TSheetAxis::LinesPerRun) && Count > 2 * int(TSheetAxis::LinesPerRun));
    static_assert(qint64(Rows - At) * Cols > 2 * TCellList::SlotsPerRun);
    sheet.SetCols(Cols);
    sheet.SetRows(Rows);
    // Rows spread over the sheet, and those where a move can go wrong at its ends: both sides of
    // the insert position and the last row.
    const auto marked = [](int r) { return r % 1009 == 0 || r == At - 1 || r == At || r == Rows - 1; };
    for (int r = 0; r < Rows; ++r) {
        if (!marked(r))
            continue;
        // The text is the row number before the move, and r % Cols spreads the cells over the four
        // columns, so both a wrong row and a wrong column would show.
        Cell(r, r % Cols).SetText(QString::number(r));
        EditRowRecord(sheet, r, [r](TGridRow &row) {
            row.Height = row.StoredHeight = 20 + r % 13;
            row.Kind = 1 + r % 3;
            row.Level = 1 + r % 5;
        });
    }
    // Holds copies of the records, bottoms included, as the measure for the insert and again for
    // the deletion.
    std::vector<TGridRow> before;
    for (int r = 0; r < Rows; ++r)
        before.push_back(sheet.GetRowRecord(r));

    sheet.InsertRows(At, Count, false);
    ASSERT_EQ(sheet.GetRows(), Rows + Count);
    ExpectConsistent(sheet);
    int bottom = 0;
    // Reporting ends after five wrong rows; one shifted record could otherwise fail on nearly all
    // of the 290000.
    int wrong = 0;
    for (int r = 0; r < Rows + Count && wrong < 5; ++r) {
        const TGridRow row = sheet.GetRowRecord(r);
        TGridRow expected;
        if (r >= At && r < At + Count) {
            // A new row: the height of the row above, no record of its own.
            expected = row;
            // Row 9999 is a marked row with height 20 + 9999 % 13 = 22, kind 1 and level 5. The
            // new rows take the 22, while kind and level have to be 0. Fields not set here come
            // from the row itself and are not checked.
            expected.Height = expected.StoredHeight = before[At - 1].Height;
            expected.Visible = true;
            expected.RecordNo = expected.Kind = expected.Level = expected.Expanded = expected.GroupEndLevel = 0;
        } else {
            expected = before[size_t(r < At ? r : r - Count)];
        }
        // The bottoms are summed up anew, because those saved before the insert no longer hold for
        // the rows below it.
        bottom += expected.Height;
        expected.BottomEdge = bottom;
        if (row != expected) {
            ++wrong;
            ADD_FAILURE() << "row " << r << ": height " << row.Height << " bottom " << row.BottomEdge << " kind "
                          << row.Kind << " level " << row.Level;
        }
    }
    for (int r = 0; r < Rows; ++r) {
        if (!marked(r))
            continue;
        // Rows before the insert position keep their number; the others, position 10000 included,
        // move down by 140000.
        const int now = r < At ? r : r + Count;
        ASSERT_EQ(TextAt(now, r % Cols), QString::number(r)) << "the cell of row " << r;
        // The cell's own row number has to move along with its slot.
        ASSERT_EQ(sheet.GetCell(now, r % Cols)->GetRow(), now);
    }
    // The first and last new rows are empty in the column where row 10000 had its text, so the
    // move left no copy behind.
    EXPECT_EQ(TextAt(At + Count - 1, At % Cols), QStringLiteral("-"));
    EXPECT_EQ(TextAt(At, At % Cols), QStringLiteral("-"));

    sheet.DeleteRows(At, Count);
    ASSERT_EQ(sheet.GetRows(), Rows);
    ExpectConsistent(sheet);
    for (int r = 0; r < Rows; ++r) {
        // The saved records still hold their bottoms, so this compares positions as well as sizes
        // and kinds.
        ASSERT_EQ(sheet.GetRowRecord(r), before[size_t(r)]) << "row " << r;
        if (marked(r)) {
            ASSERT_EQ(TextAt(r, r % Cols), QString::number(r));
        }
    }
}
