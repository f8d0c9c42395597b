/*
 * Holds one view's current cell and ranges and tells listeners about changes by comparing the live
 * values with those last heard. Setters store first and then call Settle, which stays silent while
 * a TChange is alive. What counts is the net difference: going from row 2 to 5 and back inside one
 * scope reports nothing.
 */
#include "model/SheetSelection.h"

bool TSheetSelection::IsSelected(int row, int col) const
{
    const TGridRange range = Selection();
    return !range.IsEmpty() && range.Contains(row, col);
}

bool TSheetSelection::InSelected(int row, int col) const
{
    return !m_selected.IsEmpty() && m_selected.Contains(row, col);
}

void TSheetSelection::SetCurrent(int row, int col, int index)
{
    m_currentRow = row;
    m_currentCol = col;
    m_currentIndex = index;
    Settle();
}

void TSheetSelection::SetCurrentPosition(int row, int col)
{
    m_currentRow = row;
    m_currentCol = col;
    Settle();
}

void TSheetSelection::SetCurrentRow(int row)
{
    m_currentRow = row;
    Settle();
}

void TSheetSelection::SetCurrentCol(int col)
{
    m_currentCol = col;
    Settle();
}

void TSheetSelection::SetCurrentIndex(int index)
{
    m_currentIndex = index;
}

void TSheetSelection::SetSelected(const TGridRange &range)
{
    m_selected = range;
    Settle();
}

void TSheetSelection::SetDrag(bool dragging, const TGridRange &range)
{
    // With dragging false, a new drag range leaves Selection() as it was, so no selection report
    // follows.
    m_dragging = dragging;
    m_drag = range;
    Settle();
}

void TSheetSelection::Clear()
{
    // Holds reports back until all three setters have run; otherwise a listener would hear of the
    // lost current cell while the old range still stood.
    const TChange change(*this);
    SetCurrent(-1, -1, -1);
    SetDrag(false, TGridRange());
    SetSelected(TGridRange());
}

TSheetSelection::TChange::TChange(TSheetSelection &selection) : m_selection(selection)
{
    ++m_selection.m_changeDepth;
}

TSheetSelection::TChange::~TChange()
{
    --m_selection.m_changeDepth;
    m_selection.Settle();
}

void TSheetSelection::Settle()
{
    if (m_changeDepth > 0)
        return;
    // A listener may change the selection again: each report goes out with
    // what was heard brought up to date first, so nothing is reported twice.
    if (m_currentRow != m_heardRow || m_currentCol != m_heardCol) {
        const int oldRow = m_heardRow;
        const int oldCol = m_heardCol;
        m_heardRow = m_currentRow;
        m_heardCol = m_currentCol;
        m_listeners.Notify([&](TSelectionListener &l) { l.CurrentCellChanged(oldRow, oldCol); });
    }
    // Read after the first notification, so a range changed by a listener there is included.
    const TGridRange selection = Selection();
    if (selection != m_heardSelection) {
        const TGridRange old = m_heardSelection;
        m_heardSelection = selection;
        m_listeners.Notify([&](TSelectionListener &l) { l.SelectionChanged(old); });
    }
}
