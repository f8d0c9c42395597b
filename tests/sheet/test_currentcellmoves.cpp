// The current cell and the selection: the cell events in their order, the
// searches for the next enterable cell, ranges widened over merges, whole-row
// selection, the hit tests and the lookups that step over hidden lines.

#include "interaction_support.h"

#include "support/DamageLog.h"
#include "support/SheetEdits.h"

using namespace Interaction;

namespace {

class CurrentCellTest : public ::testing::Test
{
protected:
    CurrentCellTest()
    {
        grid.SetRows(6);
        grid.SetCols(4);
        ShowActive(grid, QSize(500, 300));
    }
    QPoint Current() const { return QPoint(grid.GetCurrentCol(), grid.GetCurrentRow()); }
    void HideRow(int row)
    {
        EditRowRecord(grid, row, [](TGridRow &record) {
            record.Height = 0;
            record.Visible = false;
        });
    }

    TVorGrid grid;
    TEventLog log{grid};
};

TEST_F(CurrentCellTest, MovingRaisesLeaveBeforeAndAfterInOrder)
{
    grid.SetCurrentCellQuiet(1, 1);
    grid.SetCurrentCell(3, 2);
    EXPECT_EQ(log.Take(), (Events{"Leave 1,1", "Before 3,2", "After 3,2"}));
    EXPECT_EQ(Current(), QPoint(2, 3));
    EXPECT_EQ(grid.GetCurrentIndex(), 3 * 4 + 2);

    // A refusal stops the move after OnLeaveCell; the cell stays current.
    log.Refuse = {QPoint(0, 5)};
    grid.SetCurrentCell(5, 0);
    EXPECT_EQ(log.Take(), (Events{"Leave 3,2", "Before 5,0"}));
    EXPECT_EQ(Current(), QPoint(2, 3));

    grid.SetCurrentRow(4);
    EXPECT_EQ(log.Take(), (Events{"Leave 3,2", "Before 4,2", "After 4,2"}));
    grid.SetCurrentCol(0);
    EXPECT_EQ(log.Take(), (Events{"Leave 4,2", "Before 4,0", "After 4,0"}));
    EXPECT_TRUE(grid.CheckConsistency().isEmpty());
}

TEST_F(CurrentCellTest, ColumnMinusOneLeavesNoCurrentCell)
{
    grid.SetCurrentCellQuiet(2, 2);
    grid.SetCurrentCol(-1);
    EXPECT_EQ(log.Take(), (Events{"Leave 2,2"}));
    EXPECT_EQ(grid.GetCurrentRow(), -1);
    EXPECT_EQ(grid.GetCurrentCol(), -1);
    EXPECT_EQ(grid.GetCurrentIndex(), -1);
}

TEST_F(CurrentCellTest, OutOfRangeColumnsAndRowsChangeNothing)
{
    grid.SetCurrentCellQuiet(2, 2);
    grid.BeginEdit();
    ASSERT_TRUE(grid.GetEditorMode());
    log.Take();
    // The current column, one beyond the last, and anything below -1: not
    // even the editor closes.
    for (int col : {2, 4, -2, -100}) {
        SCOPED_TRACE(col);
        grid.SetCurrentCol(col);
        EXPECT_EQ(Current(), QPoint(2, 2));
        EXPECT_TRUE(grid.GetEditorMode());
    }
    for (int row : {2, 6, -2}) {
        SCOPED_TRACE(row);
        grid.SetCurrentRow(row);
        EXPECT_EQ(Current(), QPoint(2, 2));
        EXPECT_TRUE(grid.GetEditorMode());
    }
    EXPECT_TRUE(log.Take().empty());
}

TEST_F(CurrentCellTest, TabOrderSkipsWhatCannotBeEntered)
{
    grid.SetRowHeight(1, 0);        // a row without height
    grid.GetColumn(2)->SetWidth(0); // a column without width
    grid.EnsureCell(0, 3)->SetFixCell(true);
    grid.MergeCells(2, 0, 2, 1); // A3:B3
    grid.SetCurrentCellQuiet(0, 0);
    const QPoint expected[] = {QPoint(1, 0), QPoint(0, 2), QPoint(3, 2), QPoint(0, 3)};
    for (const QPoint &to : expected) {
        grid.MoveToNextCell();
        EXPECT_EQ(Current(), to);
    }
    // A refusal makes the search go on to the next candidate.
    log.Take();
    log.Refuse = {QPoint(1, 3)};
    grid.MoveToNextCell();
    EXPECT_EQ(Current(), QPoint(3, 3));
    EXPECT_EQ(log.Take(), (Events{"Before 3,1", "Before 3,3", "Leave 3,0", "Before 3,3", "After 3,3"}));
}

TEST_F(CurrentCellTest, ForwardSearchesNeverGoBackToAMergeBehindThem)
{
    // Two columns, A1:A2 merged: from B1, Tab and Right reach row 2, whose
    // first cell is covered by A1 behind the start: it is skipped like the
    // rest of the merge, or Tab would go round A1, B1 for ever.
    TVorGrid narrow;
    narrow.SetRows(3);
    narrow.SetCols(2);
    narrow.MergeCells(0, 0, 1, 0);
    narrow.SetCurrentCellQuiet(0, 1);
    int row = 0;
    int col = 1;
    ASSERT_TRUE(narrow.FindNextCell(row, col));
    EXPECT_EQ(QPoint(col, row), QPoint(1, 1));
    const QPoint walk[] = {QPoint(1, 1), QPoint(0, 2), QPoint(1, 2)};
    for (const QPoint &to : walk) {
        narrow.MoveToNextCell();
        EXPECT_EQ(QPoint(narrow.GetCurrentCol(), narrow.GetCurrentRow()), to);
    }

    // B1:C1 merged: from B3 downwards the search turns to column C, whose
    // first cell is covered by B1 behind the start.
    TVorGrid other;
    other.SetRows(3);
    other.SetCols(3);
    other.MergeCells(0, 1, 0, 2);
    row = 1;
    col = 1;
    ASSERT_TRUE(other.FindCellBelow(row, col));
    EXPECT_EQ(QPoint(col, row), QPoint(1, 2));
    row = 2;
    col = 1;
    ASSERT_TRUE(other.FindCellBelow(row, col));
    EXPECT_EQ(QPoint(col, row), QPoint(2, 1)) << "C2, not the master B1";
}

TEST_F(CurrentCellTest, BackwardSearchesWrapToTheLineBefore)
{
    grid.SetCurrentCellQuiet(2, 0);
    int row = 2;
    int col = 0;
    ASSERT_TRUE(grid.FindCellLeft(row, col));
    EXPECT_EQ(QPoint(col, row), QPoint(3, 1));
    row = 0;
    col = 2;
    ASSERT_TRUE(grid.FindCellAbove(row, col));
    EXPECT_EQ(QPoint(col, row), QPoint(1, 5));
    // A covered candidate answers its master.
    grid.MergeCells(0, 0, 1, 1);
    row = 2;
    col = 0;
    ASSERT_TRUE(grid.FindCellAbove(row, col));
    EXPECT_EQ(QPoint(col, row), QPoint(0, 0));
    row = 0;
    col = 0;
    EXPECT_FALSE(grid.FindCellLeft(row, col));
    EXPECT_EQ(QPoint(col, row), QPoint(0, 0)) << "unchanged without a find";
}

TEST_F(CurrentCellTest, RangesGrowOverMergesUntilNothingChanges)
{
    // B2:C3 cuts C3:D4, and widened over it the range cuts A4:B5.
    grid.MergeCells(2, 2, 3, 3);
    grid.MergeCells(3, 0, 4, 1);
    grid.SetCurrentCellQuiet(1, 1);
    grid.SelectRange(1, 1, 2, 2);
    EXPECT_EQ(grid.GetSelection(), (TGridRange{1, 0, 4, 3}));
    EXPECT_EQ(grid.GetMouseState(), TMouseState::RangeSelected);
    EXPECT_EQ(Current(), QPoint(1, 1));
    // A range away from the current cell makes its top-left corner current,
    // without cell events.
    log.Take();
    grid.SelectRange(0, 2, 0, 3);
    EXPECT_EQ(Current(), QPoint(2, 0));
    EXPECT_TRUE(log.Take().empty());
    grid.ClearSelection();
    EXPECT_EQ(grid.GetSelection(), TGridRange());
    EXPECT_EQ(grid.GetMouseState(), TMouseState::Idle);
}

TEST_F(CurrentCellTest, RowSelectTakesWholeRows)
{
    grid.SetOptions(WithOption(grid.GetOptions(), vgoRowSelect, true));
    grid.SetCurrentCellQuiet(1, 1);
    grid.SetCurrentCell(2, 1);
    EXPECT_EQ(grid.GetSelection(), (TGridRange{2, 0, 2, 3}));
    grid.SelectRange(3, 1, 4, 2);
    EXPECT_EQ(grid.GetSelection(), (TGridRange{3, 0, 4, 3}));
    grid.MergeCells(0, 0, 1, 0);
    grid.SetCurrentCell(1, 2);
    EXPECT_EQ(grid.GetSelection(), (TGridRange{0, 0, 1, 3}));
}

TEST_F(CurrentCellTest, DragSelectionWidensFromItsAnchor)
{
    grid.MergeCells(3, 2, 4, 3);
    grid.CellSelection().StartDrag(1, 1);
    grid.DragSelectTo(nullptr, 2, 2);
    EXPECT_EQ(grid.GetSelection(), (TGridRange{1, 1, 2, 2}));
    // Reaching into the merge takes all of it, from its master's corner.
    grid.DragSelectTo(grid.GetCell(3, 2), 3, 2);
    EXPECT_EQ(grid.GetSelection(), (TGridRange{1, 1, 4, 3}));
    EXPECT_EQ(grid.CellSelection().SelEndRow(), 3);
}

TEST_F(CurrentCellTest, ADragStepRepaintsOnlyTheCellsThatChange)
{
    grid.SetCurrentCellQuiet(1, 1);
    grid.CellSelection().StartDrag(1, 1);
    grid.DragSelectTo(nullptr, 2, 2);
    DamageOf(grid).Clear();
    grid.DragSelectTo(nullptr, 2, 3);
    const auto inflated = [&](int row, int col) { return grid.CellSpanRect(row, col).adjusted(-2, -2, 2, 2); };
    EXPECT_EQ(DamageOf(grid).Damage().Rects, (QList<QRect>{inflated(1, 3), inflated(2, 3)}));
    // Shrinking repaints the cells that leave the range.
    DamageOf(grid).Clear();
    grid.DragSelectTo(nullptr, 1, 3);
    EXPECT_EQ(DamageOf(grid).Damage().Rects, (QList<QRect>{inflated(2, 1), inflated(2, 2), inflated(2, 3)}));
}

TEST_F(CurrentCellTest, HitTestsClampAndResolveMerges)
{
    // Invoice page: cells start at (40, 40), 60 x 18 each.
    int row = -1;
    int col = -1;
    EXPECT_EQ(grid.CellAtPoint(QPoint(5, 5), row, col), nullptr);
    EXPECT_EQ(QPoint(col, row), QPoint(0, 0));
    grid.CellAtPointExact(QPoint(5, 5), row, col);
    EXPECT_EQ(QPoint(col, row), QPoint(-1, -1));
    // Just outside the first cell still hits it.
    grid.CellAtPointExact(QPoint(39, 39), row, col);
    EXPECT_EQ(QPoint(col, row), QPoint(0, 0));
    // On the border between rows 3 and 4: row 4.
    grid.CellAtPoint(QPoint(70, 40 + 4 * 18), row, col);
    EXPECT_EQ(QPoint(col, row), QPoint(0, 4));
    // On the bottom edge of the last row: the last row; beyond, clamped.
    grid.CellAtPoint(QPoint(70, 40 + 6 * 18), row, col);
    EXPECT_EQ(row, 5);
    grid.CellAtPoint(QPoint(1000, 1000), row, col);
    EXPECT_EQ(QPoint(col, row), QPoint(3, 5));
    grid.CellAtPointExact(QPoint(1000, 1000), row, col);
    EXPECT_EQ(QPoint(col, row), QPoint(-1, -1));
    EXPECT_TRUE(grid.RowColAtPoint(QPoint(105, 60), row, col));
    EXPECT_EQ(QPoint(col, row), QPoint(1, 1));

    grid.MergeCells(1, 1, 2, 2);
    TCellInfo *master = grid.GetCell(1, 1);
    EXPECT_EQ(grid.CellAtPoint(Centre(grid, 2, 2) + QPoint(20, 5), row, col), master);
    EXPECT_EQ(QPoint(col, row), QPoint(1, 1));
    // The creating form makes the object of a plain position.
    EXPECT_EQ(grid.GetCell(0, 3), nullptr);
    TCellInfo *made = grid.GetCellAtPoint(Centre(grid, 0, 3));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made, grid.GetCell(0, 3));
    TCellInfo *first = grid.GetCellAtPoint(QPoint(0, 0));
    EXPECT_EQ(first, grid.GetCell(0, 0));
    EXPECT_NE(first, nullptr);
}

TEST_F(CurrentCellTest, HitTestsFindShownCellsWhileTheFirstAndLastLinesAreHidden)
{
    // Rows 0 and 5 filtered out, columns 0 and 3 hidden: cells (1..4, 1..2)
    // show, from (40, 40) on the invoice page, 60 x 18 each.
    HideRow(0);
    HideRow(5);
    grid.GetColumn(0)->SetVisible(false);
    grid.GetColumn(3)->SetVisible(false);
    ASSERT_EQ(grid.CellRect(1, 1), QRect(40, 40, 60, 18));
    struct Case
    {
        QPoint Point;
        QPoint Clamped; // CellAtPoint and RowColAtPoint (col, row)
        QPoint Exact;   // CellAtPointExact
    };
    const Case cases[] = {
        {Centre(grid, 2, 2), {2, 2}, {2, 2}},
        {Centre(grid, 4, 1), {1, 4}, {1, 4}},
        {{5, 5}, {1, 1}, {-1, -1}},                   // above and left of the sheet: its first shown cell
        {{70, 5}, {1, 1}, {-1, -1}},                  // above column 1, as a title bar asks
        {{1000, 1000}, {2, 4}, {-1, -1}},             // below and right: the last shown cell
        {{100 + 60, 40 + 4 * 18}, {2, 4}, {2, 4}},    // on the far edges of the last shown lines
    };
    for (const Case &c : cases) {
        int row = -1;
        int col = -1;
        grid.CellAtPoint(c.Point, row, col);
        EXPECT_EQ(QPoint(col, row), c.Clamped) << c.Point.x() << "," << c.Point.y();
        EXPECT_EQ(grid.RowColAtPoint(c.Point, row, col), c.Clamped.x() >= 0);
        EXPECT_EQ(QPoint(col, row), c.Clamped) << c.Point.x() << "," << c.Point.y();
        grid.CellAtPointExact(c.Point, row, col);
        EXPECT_EQ(QPoint(col, row), c.Exact) << c.Point.x() << "," << c.Point.y();
    }
    // A click lands where it points.
    QTest::mouseClick(&grid, Qt::LeftButton, Qt::NoModifier, Centre(grid, 3, 2));
    EXPECT_EQ(Current(), QPoint(2, 3));
}

TEST_F(CurrentCellTest, ACurrentCellOnAHiddenLineMovesToTheNextShownOne)
{
    grid.SetCurrentCellQuiet(2, 1);
    HideRow(2);
    grid.SetRowHeight(3, 0);
    grid.NormalizeCurrentCell(true);
    EXPECT_EQ(Current(), QPoint(1, 4));
    EXPECT_EQ(grid.GetCurrentIndex(), 4 * 4 + 1);

    // Onto the master when the line it reaches is covered.
    grid.MergeCells(3, 2, 4, 3);
    grid.SetCurrentCellQuiet(4, 1);
    grid.GetColumn(1)->SetWidth(0);
    grid.NormalizeCurrentCell(true);
    EXPECT_EQ(Current(), QPoint(2, 3));
    // A cell that shows stays.
    grid.NormalizeCurrentCell(true);
    EXPECT_EQ(Current(), QPoint(2, 3));
}

TEST_F(CurrentCellTest, HiddenRunsAreSteppedOver)
{
    grid.SetRows(8);
    HideRow(4);
    HideRow(5);
    EXPECT_EQ(grid.FirstOfHiddenRunAbove(6), 4);
    EXPECT_EQ(grid.LastOfHiddenRunBelow(3), 5);
    EXPECT_EQ(grid.LastOfHiddenRunBelow(6), 6);
    // A hidden row is passed over to the next row with a height to show
    // (its stored height while hidden).
    EXPECT_EQ(grid.NextVisibleRow(4), 5);
    EXPECT_EQ(grid.NextVisibleRow(3), 3);
    grid.SetRowHeight(6, 0);
    EXPECT_EQ(grid.NextVisibleRow(6), 7);
    EXPECT_EQ(grid.VisibleRowAtOrBefore(5), 3);
    EXPECT_EQ(grid.VisibleRowAtOrBefore(3), 3);
}

TEST_F(CurrentCellTest, ReadOnlyAtAsksTheCellTheOptionsAndTheEvent)
{
    EXPECT_TRUE(grid.IsReadOnlyAt(-1, 0));
    EXPECT_FALSE(grid.IsReadOnlyAt(1, 1));
    grid.EnsureCell(1, 2)->SetReadOnly(true);
    EXPECT_TRUE(grid.IsReadOnlyAt(1, 2));
    grid.OnGetReadOnly = [](TObject *, int row, int, bool &readOnly) {
        if (row == 1)
            readOnly = !readOnly;
    };
    EXPECT_TRUE(grid.IsReadOnlyAt(1, 1));
    EXPECT_FALSE(grid.IsReadOnlyAt(1, 2));
    grid.OnGetReadOnly = nullptr;
    grid.SetOptions(WithOption(grid.GetOptions(), vgoEditing, false));
    EXPECT_TRUE(grid.IsReadOnlyAt(1, 1));
}

} // namespace
