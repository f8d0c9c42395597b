/*
 * Keeps a sheet's current cell and its one selected range, and ties each change to repainting,
 * cell events and the editor. A move asks leave to enter, drops the old range, stores the
 * position, steps off hidden lines and then raises the enter event; the cell searches feed their
 * result into the same path. A drag begins with StartDrag, whose anchor DragSelectTo needs, and
 * each drag step repaints only what differs from the range painted last. Hit tests turn client
 * points into positions through the scroller. Position and ranges live in m_state, while the mouse
 * and drag fields sit beside it and must be reset with it.
 */
#include "sheet/GridSelection.h"

#include "model/AxisSteps.h"
#include "platform/canvas/CanvasTypes.h"
#include "model/CellInfo.h"
#include "model/SheetModel.h"
#include "sheet/GridScroller.h"

// Only the reference is kept, so the view must outlive this object.
TGridSelection::TGridSelection(ISelectionView &view) : m_view(view) {}

// --- state

bool TGridSelection::HasValidCurrentCell() const
{
    return !Sheet().IsInvalidCell(m_state.CurrentRow(), m_state.CurrentCol());
}

TGridRange TGridSelection::GetSelection() const
{
    return m_state.Selection();
}

bool TGridSelection::InSelection(int row, int col) const
{
    return m_state.InSelected(row, col);
}

bool TGridSelection::IsSelected(int row, int col) const
{
    return m_state.IsSelected(row, col);
}

void TGridSelection::SetCurrentQuiet(int row, int col)
{
    const TSheetSelection::TChange change(m_state);
    // A position outside the sheet leaves the old current cell in place instead of clearing it.
    if (Sheet().IsInvalidCell(row, col))
        return;
    m_state.SetCurrentRow(row);
    m_state.SetCurrentCol(col);
    m_state.SetCurrentIndex(Sheet().CellIndex(row, col));
}

void TGridSelection::SetCurrentIndex(int index)
{
    const TSheetSelection::TChange change(m_state);
    m_state.SetCurrentIndex(index);
    m_state.SetCurrentRow(Sheet().IndexToRow(index));
    m_state.SetCurrentCol(Sheet().IndexToCol(index));
    // Only the row is checked against the sheet here. With no rows the upper bound is -1, so even
    // row 0 turns into no current cell.
    if (m_state.CurrentRow() < 0 || m_state.CurrentRow() > Sheet().GetRows() - 1) {
        m_state.SetCurrentRow(-1);
        m_state.SetCurrentCol(-1);
    }
}

// Clears m_state together with the fields kept beside it. It raises no cell event and invalidates
// nothing itself, so repainting is up to the caller.
void TGridSelection::Reset()
{
    const TSheetSelection::TChange change(m_state);
    m_state.Clear();
    m_mouseState = TMouseState::Idle;
    ResetMouseBlock();
    m_dragCellRow = m_dragCellCol = -1;
    m_selStartRow = m_selStartCol = m_selEndRow = m_selEndCol = -1;
    m_focusCellIndex = -1;
}

// The drag cell and the start and end corners survive this. SelectRange depends on that, because
// it stores the corners before it calls ClearSelection, which ends up here.
void TGridSelection::ResetMouseBlock()
{
    m_sizingCol = m_sizingRow = -1;
    m_dragAnchorRow = m_dragAnchorCol = -1;
    m_painted = TGridRange();
}

// Anchor and painted range begin as the same single cell, so the first DragSelectTo compares its
// range with that cell: StartDrag(2, 3) leaves m_painted at {2, 3, 2, 3}. The selected range in
// m_state stays as it was until DragSelectTo sets it.
void TGridSelection::StartDrag(int row, int col)
{
    m_dragAnchorRow = m_selStartRow = m_selEndRow = m_dragCellRow = row;
    m_dragAnchorCol = m_selStartCol = m_selEndCol = m_dragCellCol = col;
    m_painted = TGridRange{row, col, row, col};
    m_mouseState = TMouseState::DragSelecting;
}

// Unlike Reset, this leaves the mouse state, the start and end corners and the selected range
// untouched.
void TGridSelection::ForgetDrag()
{
    m_dragAnchorRow = m_dragAnchorCol = -1;
    m_painted = TGridRange();
    m_dragCellRow = m_dragCellCol = -1;
}

// --- events

bool TGridSelection::AskBeforeEnter(int row, int col)
{
    // Stays true when there is no handler or when row or col is -1, so moves to "no cell" are not
    // refused here.
    bool canSelect = true;
    if (row >= 0 && col >= 0 && Sheet().Events().OnBeforeEnterCell)
        Sheet().Events().OnBeforeEnterCell(Sheet().Sender(), row, col, canSelect);
    return canSelect;
}

void TGridSelection::FireAfterEnterOnly()
{
    // The view's hook runs before the application's handler, and the handler gets the position as
    // it stands after that hook.
    m_view.CellEntered();
    if (Sheet().Events().OnAfterEnterCell)
        Sheet().Events().OnAfterEnterCell(Sheet().Sender(), m_state.CurrentRow(), m_state.CurrentCol());
}

void TGridSelection::FireAfterEnter()
{
    FireAfterEnterOnly();
    // The position is read again after the handler has run. If the handler moved the current cell,
    // the read-only test and the settle step use the new position.
    if (Sheet().HasOption(vgoAlwaysShowEditor) && !m_view.IsReadOnlyAt(m_state.CurrentRow(), m_state.CurrentCol())) {
        m_view.RedrawOldFocusCell();
        m_view.BeginEdit();
    }
    CurrentCellSettled();
}

void TGridSelection::CurrentCellSettled()
{
    if (HasValidCurrentCell())
        Sheet().DataMutation().CurrentCellSettled(m_state.CurrentRow(), m_state.CurrentCol());
}

// --- moving the current cell

void TGridSelection::SetCurrentCol(int col)
{
    const TSheetSelection::TChange change(m_state);
    // -1 means no current cell; lower values mean nothing.
    if (Sheet().GetRows() <= 0 || Sheet().GetCols() <= 0 || col > Sheet().GetCols() - 1 || col < -1 ||
        col == m_state.CurrentCol())
        return;
    // The editor closes and OnLeaveCell is raised before leave to enter is asked. A refused move
    // has therefore done both, while the position stays unchanged.
    m_view.HideEditor();
    if (m_state.CurrentRow() >= 0 && m_state.CurrentCol() >= 0 && Sheet().Events().OnLeaveCell)
        Sheet().Events().OnLeaveCell(Sheet().Sender(), m_state.CurrentRow(), m_state.CurrentCol());
    if (m_state.CurrentRow() >= 0 && col >= 0 && !AskBeforeEnter(m_state.CurrentRow(), col))
        return;
    m_state.SetCurrentCol(col);
    // Row 2, column 3 on 5 columns gives 2 * 5 + 3 = 13. Without a current row the result is
    // negative (-1 * 5 + 3 = -2), and the test before RedrawOldFocusCell then skips the repaint.
    m_state.SetCurrentIndex(m_state.CurrentRow() * Sheet().GetCols() + col);
    ClearSelection();
    if (m_state.CurrentIndex() >= 0)
        m_view.RedrawOldFocusCell();
    // For col -1 the product above names a wrong cell, such as 2 * 5 - 1 = 9 for row 2, so row and
    // index have to be set to -1 as well.
    if (col == -1) {
        m_state.SetCurrentRow(-1);
        m_state.SetCurrentIndex(-1);
        return;
    }
    SetCurrentIndex(m_state.CurrentIndex());
    // Comes before UpdateRowSelect, so that a row selection covers the row finally settled on and
    // not a hidden one.
    NormalizeCurrentCell(true);
    UpdateRowSelect();
    m_view.DrawFocusCell();
    if (m_state.CurrentRow() >= 0 && m_state.CurrentCol() >= 0)
        FireAfterEnter();
}

void TGridSelection::SetCurrentRow(int row)
{
    const TSheetSelection::TChange change(m_state);
    // Setting the row that is already current returns before any event, so a repeated call raises
    // nothing.
    if (Sheet().GetRows() <= 0 || Sheet().GetCols() <= 0 || row > Sheet().GetRows() - 1 || row < -1 ||
        row == m_state.CurrentRow())
        return;
    m_view.HideEditor();
    if (m_state.CurrentRow() >= 0 && m_state.CurrentCol() >= 0 && Sheet().Events().OnLeaveCell)
        Sheet().Events().OnLeaveCell(Sheet().Sender(), m_state.CurrentRow(), m_state.CurrentCol());
    if (row >= 0 && m_state.CurrentCol() >= 0 && !AskBeforeEnter(row, m_state.CurrentCol()))
        return;
    // Runs after leave was given but before m_state changes, so code reached from here still reads
    // the old position. It is skipped when either half of the new position is missing.
    if (row >= 0 && m_state.CurrentCol() >= 0)
        Sheet().DataMutation().MoveToRecordOfRow(row, m_state.CurrentCol(), false);
    ClearSelection();
    m_state.SetCurrentRow(row);
    m_state.SetCurrentIndex(m_state.CurrentCol() >= 0 ? row * Sheet().GetCols() + m_state.CurrentCol() : -1);
    // The index need not be updated here, because RefreshCurrentCell below derives it again from
    // the settled row and column.
    NormalizeCurrentCell(false);
    if (row == -1) {
        m_state.SetCurrentCol(-1);
        m_state.SetCurrentIndex(-1);
    }
    UpdateRowSelect();
    RefreshCurrentCell();
    if (m_state.CurrentRow() >= 0 && m_state.CurrentCol() >= 0)
        FireAfterEnter();
}

// Rebuilds the index from row and column, which lets SetCurrentRow leave it stale until this
// point: row 3, column 1 on 4 columns gives 13. Without a current column it does nothing.
void TGridSelection::RefreshCurrentCell()
{
    const TSheetSelection::TChange change(m_state);
    if (m_state.CurrentCol() == -1)
        return;
    m_view.RedrawOldFocusCell();
    SetCurrentIndex(m_state.CurrentRow() * Sheet().GetCols() + m_state.CurrentCol());
    m_view.HideEditor();
    const TCellInfo *cell = Sheet().GetCell(m_state.CurrentRow(), m_state.CurrentCol());
    // Cells of these two types get the focus look drawn even when vgoAlwaysShowEditor is set.
    const bool markCell = cell && (cell->GetCellType() == ctCheckBox || cell->GetCellType() == ctRadioButton);
    // An editor that opens at once covers the cell anyway.
    if (!Sheet().HasOption(vgoAlwaysShowEditor) || m_view.IsReadOnlyAt(m_state.CurrentRow(), m_state.CurrentCol()) ||
        markCell)
        m_view.DrawFocusCell();
}

void TGridSelection::MoveCurrentTo(int row, int col, bool wholeRepaint)
{
    const TSheetSelection::TChange change(m_state);
    // Kept because the index is overwritten below. The comparison at the end uses it to tell
    // whether the current cell really changed.
    const int oldIndex = m_state.CurrentIndex();
    const int oldRow = m_state.CurrentRow();
    const int oldCol = m_state.CurrentCol();
    if (oldRow >= 0 && oldCol >= 0 && Sheet().Events().OnLeaveCell)
        Sheet().Events().OnLeaveCell(Sheet().Sender(), oldRow, oldCol);
    if (!AskBeforeEnter(row, col))
        return;
    if (wholeRepaint)
        ClearSelectionRepaint();
    else
        ClearSelection();
    m_view.RedrawOldFocusCell();
    // A move within one row stays on the same record, so the data is only told when the row
    // differs.
    if (row != oldRow)
        Sheet().DataMutation().MoveToRecordOfRow(row, col, false);
    const int index = Sheet().CellIndex(row, col);
    // Moving onto the cell that is already current leaves its editor open.
    if (index != m_state.CurrentIndex())
        m_view.HideEditor();
    // All three values are stored before UpdateRowSelect, which reads the row to build its range.
    m_state.SetCurrentIndex(index);
    m_state.SetCurrentRow(row);
    m_state.SetCurrentCol(col);
    UpdateRowSelect();
    m_view.RedrawOldFocusCell();
    // Has to come before the scrolling, so that the scroller is asked for a line that shows.
    NormalizeCurrentCell(true);

    m_view.Scroller().ScrollCellIntoView(m_state.CurrentRow(), m_state.CurrentCol());
    const TCellInfo *cell = Sheet().GetCell(m_state.CurrentRow(), m_state.CurrentCol());
    const bool markCell = cell && (cell->GetCellType() == ctCheckBox || cell->GetCellType() == ctRadioButton);
    if (!Sheet().HasOption(vgoAlwaysShowEditor) || m_view.IsReadOnlyAt(m_state.CurrentRow(), m_state.CurrentCol()) ||
        markCell)
        m_view.DrawFocusCell();
    // A cell that reaches the client's right edge even after ScrollCellIntoView, say with its
    // right edge at 400 in a client 400 wide, gets one more horizontal step.
    if (RightEdge(m_view.CellRect(m_state.CurrentRow(), m_state.CurrentCol())) >= m_view.Scroller().ClientWidth())
        m_view.Scroller().Scroll(TScrollBarKind::Horz, TScrollCode::LineDown);
    // No enter event follows if the move, after stepping off hidden lines and onto merge masters,
    // ends on the cell it started from.
    if (m_state.CurrentIndex() != oldIndex && m_state.CurrentRow() >= 0 && m_state.CurrentCol() >= 0)
        FireAfterEnter();
}

void TGridSelection::SetCurrentCell(int row, int col)
{
    if (Sheet().IsInvalidCell(row, col) || Sheet().GetRows() <= 0)
        return;
    // The index alone decides whether there is a cell to move from. Code that sets only the row
    // and column through SetCurrentPosition must set the index too, or no move happens here.
    const bool hasCurrent = m_state.CurrentIndex() >= 0 && m_state.CurrentIndex() < Sheet().GetCellList().GetCount();
    if (hasCurrent) {
        MoveCurrentTo(row, col, false);
        return;
    }
    // Without a current cell only the view follows.
    m_view.Scroller().ScrollCellIntoView(m_state.CurrentRow(), m_state.CurrentCol());
}

void TGridSelection::MoveToNextCell()
{
    const TSheetSelection::TChange change(m_state);
    if (!HasValidCurrentCell() || Sheet().GetRows() <= 0)
        return;
    // Used on the paths where the current cell does not move on: it is scrolled into view and gets
    // its focus look back, with no enter event.
    const auto settle = [&] {
        m_view.Scroller().ScrollCellIntoView(m_state.CurrentRow(), m_state.CurrentCol());
        const TCellInfo *cell = Sheet().GetCell(m_state.CurrentRow(), m_state.CurrentCol());
        const bool markCell = cell && (cell->GetCellType() == ctCheckBox || cell->GetCellType() == ctRadioButton);
        if (!Sheet().HasOption(vgoAlwaysShowEditor) || m_view.IsReadOnlyAt(m_state.CurrentRow(), m_state.CurrentCol()) ||
            markCell)
            m_view.DrawFocusCell();
        if (RightEdge(m_view.CellRect(m_state.CurrentRow(), m_state.CurrentCol())) >= m_view.Scroller().ClientWidth())
            m_view.Scroller().Scroll(TScrollBarKind::Horz, TScrollCode::LineDown);
    };
    // The last entry of the cell list has nothing after it, so the search and its events are
    // skipped.
    if (m_state.CurrentIndex() == Sheet().GetCellList().GetCount() - 1) {
        settle();
        return;
    }
    int row = m_state.CurrentRow();
    int col = m_state.CurrentCol();
    if (!FindCell(TCellSearch::Next, row, col)) {
        m_view.RedrawOldFocusCell();
        NormalizeCurrentCell(true);
        settle();
        return;
    }
    // OnBeforeEnterCell was already asked while FindCell tested the candidate, and MoveCurrentTo
    // asks again. The handler has to agree both times for the move to happen.
    MoveCurrentTo(row, col, true);
}

// --- searches

bool TGridSelection::IsCandidate(int row, int col, int startRow, int startCol, bool forward, bool columnOrder,
                                 int &outRow, int &outCol)
{
    // A covered cell is judged through its merge master: the master's fixed flag counts, and the
    // master's position is what gets reported.
    int masterRow = row;
    int masterCol = col;
    const TCellInfo *cell = Sheet().GetCell(row, col);
    if (cell && !cell->IsShownCell() && cell->GetMergeMasterRow() >= 0 && cell->GetMergeMasterCol() >= 0) {
        masterRow = cell->GetMergeMasterRow();
        masterCol = cell->GetMergeMasterCol();
        cell = Sheet().GetCell(masterRow, masterCol);
    }
    if (cell && cell->GetFixCell())
        return false;
    const int index = Sheet().CellIndex(row, col);
    // Rejects the other cells of the start's own merged range. From a merge over (1,1) to (2,2),
    // the step to (1,2) has the same span rectangle and is passed over.
    if (SameSpan(index, Sheet().CellIndex(startRow, startCol)))
        return false;
    // A search going ahead never lands on the master of a merge that began
    // behind its start: the rest of that merge is skipped like any other
    // part of it, or Tab would go round it for ever.
    if (forward && (masterRow != row || masterCol != col)) {
        // With a merge over (1,0) to (2,0) and a Next search from (1,1), the search reaches (2,0),
        // whose master is (1,0). Same row and column 0 < 1, so it counts as behind and is skipped.
        // In column order the column is compared first.
        const bool behind = columnOrder ? (masterCol < startCol || (masterCol == startCol && masterRow < startRow))
                                        : (masterRow < startRow || (masterRow == startRow && masterCol < startCol));
        if (behind)
            return false;
    }
    // Comes last because it raises OnBeforeEnterCell; the handler is asked only about cells that
    // passed the other tests.
    if (!IsCellEnterable(index, true))
        return false;
    outRow = masterRow;
    outCol = masterCol;
    return true;
}

// Walks outward from the start without wrapping round. Below from (1,2) on 3 rows and 4 columns
// tries (2,2), then (0,3), (1,3) and (2,3), and then gives up with false.
bool TGridSelection::FindCell(TCellSearch order, int &row, int &col)
{
    if (Sheet().IsInvalidCell(row, col))
        return false;
    // A line is the row (or column) the search walks along, a step one cell
    // of it; the search finishes the start's line, then walks the lines
    // after (or before) it whole, each from its own first (or last) cell.
    const bool columnOrder = order == TCellSearch::Above || order == TCellSearch::Below;
    const bool forward = order == TCellSearch::Next || order == TCellSearch::Below;
    const int lines = columnOrder ? Sheet().GetCols() : Sheet().GetRows();
    const int steps = columnOrder ? Sheet().GetRows() : Sheet().GetCols();
    const int startLine = columnOrder ? col : row;
    const int startStep = columnOrder ? row : col;
    const int delta = forward ? 1 : -1;
    // Row and col are captured by reference and written only on success, which also ends the
    // search. Until then they keep the start position that IsCandidate compares with.
    const auto found = [&](int line, int step) {
        int r = 0;
        int c = 0;
        const int y = columnOrder ? step : line;
        const int x = columnOrder ? line : step;
        if (!IsCandidate(y, x, row, col, forward, columnOrder, r, c))
            return false;
        row = r;
        col = c;
        return true;
    };
    for (int step = startStep + delta; step >= 0 && step < steps; step += delta) {
        if (found(startLine, step))
            return true;
    }
    for (int line = startLine + delta; line >= 0 && line < lines; line += delta) {
        // Each further line is entered at its near end: step 0 going forward, the last step going
        // backward.
        for (int step = forward ? 0 : steps - 1; step >= 0 && step < steps; step += delta) {
            if (found(line, step))
                return true;
        }
    }
    return false;
}

// --- ranges

void TGridSelection::SelectRange(int row1, int col1, int row2, int col2)
{
    const TSheetSelection::TChange change(m_state);
    if (Sheet().IsInvalidCell(row1, col1) || Sheet().IsInvalidCell(row2, col2))
        return;
    const TGridRange range = Sheet().ExpandRangeByMerges(row1, col1, row2, col2);
    // Compares the widened range, so a request that merges widen to the present selection also
    // ends here, before the corners or the mouse state change.
    if (range == m_state.Selected())
        return;
    // The corners keep the cells as requested, not the widened range.
    m_selStartRow = row1;
    m_selStartCol = col1;
    m_selEndRow = row2;
    m_selEndCol = col2;
    m_view.RedrawOldFocusCell();
    ClearSelection();
    // A current cell inside the range stays where it is. One outside jumps to the range's top left
    // cell, without asking the handlers and without enter or leave events.
    if (!range.Contains(m_state.CurrentRow(), m_state.CurrentCol())) {
        m_state.SetCurrentRow(range.Top);
        m_state.SetCurrentCol(range.Left);
        m_state.SetCurrentIndex(Sheet().CellIndex(range.Top, range.Left));
    }
    m_state.SetSelected(range);
    // Must follow ClearSelection, which empties the painted range and sets the mouse state to Idle
    // whenever there was an old selection.
    m_painted = range;
    m_mouseState = TMouseState::RangeSelected;
    // The range's rectangle grown by 2 pixels (the model's range damage,
    // exact on both sides of a frozen band).
    m_view.Model().InvalidateRange(range);
}

void TGridSelection::UpdateRowSelect()
{
    const TSheetSelection::TChange change(m_state);
    // Without whole-row selection an existing range is left alone, so callers can run this after
    // each move.
    if (!Sheet().HasOption(vgoRowSelect))
        return;
    ClearSelection();
    if (!HasValidCurrentCell()) {
        m_state.SetSelected(TGridRange());
    } else {
        const int last = Sheet().GetCols() - 1;
        m_selStartRow = m_selEndRow = m_state.CurrentRow();
        m_selStartCol = 0;
        m_selEndCol = last;
        // Row 2 on 6 columns gives {2, 0, 2, 5}. If a merge joins rows 2 and 3 it grows to {2, 0,
        // 3, 5}, while the corners above still name row 2.
        m_state.SetSelected(Sheet().ExpandRangeByMerges(m_state.CurrentRow(), 0, m_state.CurrentRow(), last));
    }
    m_painted = m_state.Selected();
    if (!m_state.Selected().IsEmpty()) {
        m_mouseState = TMouseState::RangeSelected;
        m_view.Model().InvalidateRange(m_state.Selected());
    }
}

void TGridSelection::ClearSelection()
{
    const TSheetSelection::TChange change(m_state);
    // With nothing selected, the mouse state and the mouse block stay as they are too, so a row or
    // column border being dragged is not disturbed.
    if (m_state.Selected().IsEmpty())
        return;
    // Copied first, because the selection is emptied before its area is invalidated.
    const TGridRange range = m_state.Selected();
    ResetMouseBlock();
    m_state.SetSelected(TGridRange());
    m_mouseState = TMouseState::Idle;
    // The damage of a range repaints the old focus cell first and grows the
    // range's rectangle by 2 pixels, exact on both sides of a frozen band.
    m_view.Model().InvalidateRange(range);
}

// Does the same reset as ClearSelection but invalidates the whole client area. It too does nothing
// when no range is selected.
void TGridSelection::ClearSelectionRepaint()
{
    const TSheetSelection::TChange change(m_state);
    if (m_state.Selected().IsEmpty())
        return;
    ResetMouseBlock();
    m_state.SetSelected(TGridRange());
    m_mouseState = TMouseState::Idle;
    m_view.InvalidateClientRect(m_view.ClientRect());
}

void TGridSelection::DragSelectTo(TCellInfo *cell, int row, int col)
{
    if (row == -1)
        return;
    // The end corner takes the cell as passed, before row and col are moved to the far end of a
    // merged cell.
    m_selEndRow = row;
    m_selEndCol = col;
    if (cell) {
        // A cell at (2,1) spanning 2 rows and 3 columns gives row 3 and column 3. Dragging up to
        // it from (5,3) yields (3,3) to (5,3), and ExpandRangeByMerges then widens that to (2,1)
        // to (5,3).
        row = cell->GetRow() + cell->GetRows() - 1;
        col = cell->GetCol() + cell->GetCols() - 1;
    }
    int top = qMin(row, m_dragAnchorRow);
    int left = qMin(col, m_dragAnchorCol);
    int bottom = qMax(row, m_dragAnchorRow);
    int right = qMax(col, m_dragAnchorCol);
    if (const TCellInfo *anchor = Sheet().GetCell(m_dragAnchorRow, m_dragAnchorCol)) {
        // Keeps a merged anchor cell wholly inside the range when the drag goes up or left of it.
        bottom = qMax(bottom, anchor->GetRow() + anchor->GetRows() - 1);
        right = qMax(right, anchor->GetCol() + anchor->GetCols() - 1);
    }
    const TSheetSelection::TChange change(m_state);
    const TGridRange drag = Sheet().ExpandRangeByMerges(top, left, bottom, right);
    m_state.SetDrag(true, drag);
    // Must run before SetSelected. The repaint skips newly covered cells that the selected range
    // already contains, so with the new range stored first none of them would be redrawn.
    RepaintDragChange(m_painted, drag);
    m_state.SetSelected(drag);
    m_state.SetDrag(false, drag);
    m_painted = drag;
}

void TGridSelection::RepaintDragChange(const TGridRange &from, const TGridRange &to)
{
    // Only what changes its highlight, and only where it shows: the frozen
    // corner, the frozen rows over the visible columns, the visible rows
    // under the frozen columns, and the visible scrolling area.
    const auto changes = [&](int row, int col) {
        // From {1, 1, 2, 2} to {1, 1, 3, 2} only (3,1) and (3,2) change. Cells that drop out are
        // always redrawn; cells that come in, and the current cell, only if the selected range
        // does not hold them yet.
        const bool was = !from.IsEmpty() && from.Contains(row, col);
        const bool now = !to.IsEmpty() && to.Contains(row, col);
        if (was && !now)
            return true;
        if (now && (!was || (row == m_state.CurrentRow() && col == m_state.CurrentCol())))
            return !(m_state.Selected().Contains(row, col) && !m_state.Selected().IsEmpty());
        return false;
    };
    const auto visit = [&](int top, int left, int bottom, int right) {
        top = qMax(top, 0);
        left = qMax(left, 0);
        for (int row = top; row <= bottom; ++row) {
            for (int col = left; col <= right; ++col) {
                if (changes(row, col))
                    m_view.InvalidateClientRect(PositionSpanRect(row, col).adjusted(-2, -2, 2, 2));
            }
        }
    };
    // Both ranges together bound every cell that can change.
    TGridRange bound = to;
    if (!from.IsEmpty() && !to.IsEmpty())
        bound = TGridRange{qMin(from.Top, to.Top), qMin(from.Left, to.Left), qMax(from.Bottom, to.Bottom),
                           qMax(from.Right, to.Right)};
    else if (to.IsEmpty())
        bound = from;
    if (bound.IsEmpty())
        return;
    const TGridScroller &scroller = m_view.Scroller();
    const int topRow = m_view.GetTopRow();
    const int leftCol = m_view.GetLeftCol();
    const bool frozenRows = (Sheet().FrozenRowCount() > 0);
    const bool frozenCols = (Sheet().FrozenColCount() > 0);
    const auto band = [&](int firstRow, int lastRow, int firstCol, int lastCol) {
        // Cuts the band down to the changed area. Where they do not meet, as with rows 2 to 5
        // against frozen rows 0 to 1, the top (2) ends up past the bottom (1) and the loops in
        // visit do nothing.
        visit(qMax(bound.Top, firstRow), qMax(bound.Left, firstCol), qMin(bound.Bottom, lastRow),
              qMin(bound.Right, lastCol));
    };
    if (frozenRows || frozenCols) {
        if (frozenRows && frozenCols)
            band(scroller.FrozenTopRow(), scroller.FrozenBottomRow(), scroller.FrozenLeftCol(),
                 scroller.FrozenRightCol());
        if (frozenRows)
            band(scroller.FrozenTopRow(), scroller.FrozenBottomRow(), leftCol, scroller.RightCol());
        if (frozenCols)
            band(topRow, scroller.BottomRow(), scroller.FrozenLeftCol(), scroller.FrozenRightCol());
    }
    band(topRow, scroller.BottomRow(), leftCol, scroller.RightCol());
}

QRect TGridSelection::GetSelectionRect() const
{
    int top = m_state.Selected().Top;
    int left = m_state.Selected().Left;
    int bottom = m_state.Selected().Bottom;
    int right = m_state.Selected().Right;
    // With no range the current cell stands in for it. If there is none either, the -1 values make
    // RangeRect return a null rectangle.
    if (m_state.Selected().IsEmpty()) {
        top = bottom = m_state.CurrentRow();
        left = right = m_state.CurrentCol();
    }
    // With frozen rows, a range that starts below the fixed rows is cut at the first scrolling row
    // in view: rows 8 to 25 with top row 20 start at 20. A range starting within the fixed rows
    // keeps its top.
    if ((Sheet().FrozenRowCount() > 0) && top >= Sheet().GetFixRowCount())
        top = qMax(top, m_view.GetTopRow());
    if ((Sheet().FrozenColCount() > 0) && left >= Sheet().GetFixColCount())
        left = qMax(left, m_view.GetLeftCol());
    return RangeRect(top, left, bottom, right);
}

QRect TGridSelection::PositionSpanRect(int row, int col) const
{
    return m_view.CellSpanRect(row, col);
}

QRect TGridSelection::RangeRect(int top, int left, int bottom, int right) const
{
    if (top == -1 || left == -1 || bottom == -1 || right == -1)
        return QRect();
    // Left and top come from the first cell's span, right and bottom from the last one's, so a
    // merged cell at either corner is covered whole.
    const QRect first = PositionSpanRect(top, left);
    const QRect last = PositionSpanRect(bottom, right);
    return MakeRect(first.left(), first.top(), RightEdge(last), BottomEdge(last));
}

// --- lookups

bool TGridSelection::IsCellEnterable(int index, bool askEvent)
{
    const int row = Sheet().IndexToRow(index);
    const int col = Sheet().IndexToCol(index);
    if (Sheet().IsInvalidCell(row, col))
        return false;
    const QRect rect = PositionSpanRect(row, col);
    // A span at most 1 pixel wide or high is refused before the handler is asked.
    if (rect.width() <= 1 || rect.height() <= 1)
        return false;
    return !askEvent || AskBeforeEnter(row, col);
}

void TGridSelection::NormalizeCurrentCell(bool updateIndex)
{
    const TSheetSelection::TChange change(m_state);
    if (!HasValidCurrentCell())
        return;
    // A current cell on a row or column that does not show (a 0-pixel or
    // hidden line) cannot be entered: it moves on to the next line that does.
    if (!IsCellEnterable(Sheet().CellIndex(m_state.CurrentRow(), m_state.CurrentCol()), false)) {
        bool moved = false;
        const TSheetAxis &rows = m_view.Model().RowAxis();
        const TSheetAxis &cols = m_view.Model().ColAxis();
        // The search only goes towards the end. With rows 3 and 4 at size 0, a current row 3
        // becomes 5; if no later row has a size, the row stays. Columns are handled the same way
        // on their own.
        if (rows.Size(m_state.CurrentRow()) == 0) {
            for (int row = m_state.CurrentRow() + 1; row < Sheet().GetRows(); ++row) {
                if (rows.Size(row) != 0) {
                    m_state.SetCurrentRow(row);
                    moved = true;
                    break;
                }
            }
        }
        if (cols.Size(m_state.CurrentCol()) == 0) {
            for (int col = m_state.CurrentCol() + 1; col < Sheet().GetCols(); ++col) {
                if (cols.Size(col) != 0) {
                    m_state.SetCurrentCol(col);
                    moved = true;
                    break;
                }
            }
        }
        // The new position may be covered by a merge, in which case the current cell goes to that
        // merge's master.
        if (moved) {
            const TCellInfo *cell = Sheet().GetCell(m_state.CurrentRow(), m_state.CurrentCol());
            if (cell && !cell->IsShownCell() &&
                !Sheet().IsInvalidCell(cell->GetMergeMasterRow(), cell->GetMergeMasterCol())) {
                m_state.SetCurrentRow(cell->GetMergeMasterRow());
                m_state.SetCurrentCol(cell->GetMergeMasterCol());
            }
        }
    }
    if (updateIndex)
        m_state.SetCurrentIndex(Sheet().CellIndex(m_state.CurrentRow(), m_state.CurrentCol()));
}

// Compares span rectangles instead of merge data: a covered cell has its master's rectangle, so
// two cells of one merge come out equal. An index outside the sheet matches nothing.
bool TGridSelection::SameSpan(int indexA, int indexB) const
{
    const int rowA = Sheet().IndexToRow(indexA);
    const int colA = Sheet().IndexToCol(indexA);
    const int rowB = Sheet().IndexToRow(indexB);
    const int colB = Sheet().IndexToCol(indexB);
    if (Sheet().IsInvalidCell(rowA, colA) || Sheet().IsInvalidCell(rowB, colB))
        return false;
    return PositionSpanRect(rowA, colA) == PositionSpanRect(rowB, colB);
}

// --- hit tests

TCellInfo *TGridSelection::HitTest(QPoint point, int &row, int &col, TClamp clamp) const
{
    // Set first, so that each early return below reports a miss.
    row = col = -1;
    const int rows = Sheet().GetRows();
    const int cols = Sheet().GetCols();
    if (rows <= 0 || cols <= 0)
        return nullptr;
    const QRect first = PositionSpanRect(0, 0);
    if (clamp == TClamp::Clamp || clamp == TClamp::NoNearFirst)
        point = ClampToSheet(point);
    // A first cell that does not show (a filtered row, a hidden column) is
    // never hit by being near.
    if (clamp != TClamp::NoNearFirst && !first.isNull()) {
        // A point just outside the first cell still hits it.
        QRect near = first.adjusted(-1, -1, 1, 1);
        // QRect::isNull needs both width and height to be 0, so a first cell with only one of them
        // at 0 still gets here. At x 40 with width 0, the area becomes 4 pixels wide, starting at
        // 38.
        if (first.width() == 0)
            near.adjust(-1, 0, 1, 0);
        if (first.height() == 0)
            near.adjust(0, -1, 0, 1);
        if (near.contains(point)) {
            row = col = 0;
            // The cell object may be missing although the position was hit, so row and col tell a
            // hit from a miss, not the pointer.
            TCellInfo *cell = Sheet().GetCell(0, 0);
            return cell;
        }
    }
    const int hitRow = LineAtCoordinate(TAxisKind::Rows, point.y());
    const int hitCol = LineAtCoordinate(TAxisKind::Cols, point.x());
    if (hitRow < 0 || hitCol < 0)
        return nullptr;
    row = hitRow;
    col = hitCol;
    // In this mode row and col are the only result, and they are the plain lines under the point,
    // not a merge's master.
    if (clamp == TClamp::NoNearFirst)
        return nullptr;
    TCellInfo *cell = Sheet().GetCell(row, col);
    if (cell && !cell->IsShownCell() && !Sheet().IsInvalidCell(cell->GetMergeMasterRow(), cell->GetMergeMasterCol())) {
        row = cell->GetMergeMasterRow();
        col = cell->GetMergeMasterCol();
        cell = Sheet().GetCell(row, col);
    }
    return cell;
}

QPoint TGridSelection::ClampToSheet(QPoint point) const
{
    const int rows = Sheet().GetRows();
    const int cols = Sheet().GetCols();
    if (rows <= 0 || cols <= 0)
        return point;
    // The sheet begins and ends at the edges of its first and last cells
    // also where those do not show: a filtered first or last row, a hidden
    // first or last column has no rectangle, but still its place.
    const TGridScroller &scroller = m_view.Scroller();
    QRect first = PositionSpanRect(0, 0);
    if (first.isNull())
        first = scroller.CellBounds(0, 0, true);
    QRect last = PositionSpanRect(rows - 1, cols - 1);
    if (last.isNull())
        last = scroller.CellBounds(rows - 1, cols - 1, true);
    // A sheet reaching from x 0 to 300 turns -5 into 0 and 340 into 300, so a point outside lands
    // on the nearest edge.
    point.setX(qMin(qMax(point.x(), first.left()), RightEdge(last)));
    point.setY(qMin(qMax(point.y(), first.top()), BottomEdge(last)));
    return point;
}

int TGridSelection::LineAtCoordinate(TAxisKind axis, int pos) const
{
    const TGridScroller &scroller = m_view.Scroller();
    const int frozen = axis == TAxisKind::Rows ? Sheet().FrozenRowCount() : Sheet().FrozenColCount();
    int line = -1;
    if (frozen > 0)
        line = scroller.LineAtPosition(axis, pos, frozen - 1, 0, false);
    if (line < 0)
        line = scroller.LineAtPosition(axis, pos, -1, -1, false);
    // Only a coordinate on the far edge of the last line finds a line that
    // does not show, when the lines that end the sheet are hidden: it takes
    // the last one that shows.
    const auto shows = [&](int index) {
        return axis == TAxisKind::Rows ? Sheet().IsRowVisible(index) : Sheet().IsColVisible(index);
    };
    // If row 9 was found but rows 8 and 9 are hidden, this stops at 7. If no line shows, it ends
    // at -1, which callers take as a miss.
    while (line >= 0 && !shows(line))
        --line;
    return line;
}

int TGridSelection::LineAtPoint(TAxisKind axis, QPoint point) const
{
    if (Sheet().GetRows() <= 0 || Sheet().GetCols() <= 0)
        return -1;
    const QPoint clamped = ClampToSheet(point);
    // Only the coordinate of the wanted axis is used, so the answer does not depend on what lies
    // along the other one.
    return LineAtCoordinate(axis, axis == TAxisKind::Rows ? clamped.y() : clamped.x());
}

TCellInfo *TGridSelection::CellAtPoint(QPoint point, int &row, int &col) const
{
    return HitTest(point, row, col, TClamp::Clamp);
}

TCellInfo *TGridSelection::CellAtPointExact(QPoint point, int &row, int &col) const
{
    return HitTest(point, row, col, TClamp::Exact);
}

bool TGridSelection::RowColAtPoint(QPoint point, int &row, int &col) const
{
    HitTest(point, row, col, TClamp::NoNearFirst);
    return row >= 0 && col >= 0;
}

TCellInfo *TGridSelection::GetCellAtPoint(QPoint point)
{
    int row = -1;
    int col = -1;
    // The returned pointer is ignored, since it is null for a position without a cell object; only
    // row and col are needed to create one.
    HitTest(point, row, col, TClamp::Clamp);
    if (row < 0 || col < 0)
        return nullptr;
    TCellInfo *cell = Sheet().EnsureCell(row, col);
    // HitTest can resolve a merge only where a cell object existed, so the object from EnsureCell
    // is checked again and swapped for its master if it is covered.
    if (cell && !cell->IsShownCell() && !Sheet().IsInvalidCell(cell->GetMergeMasterRow(), cell->GetMergeMasterCol()))
        cell = Sheet().EnsureCell(cell->GetMergeMasterRow(), cell->GetMergeMasterCol());
    return cell;
}
