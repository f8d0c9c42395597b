/*
 * Turns key events, typed characters, composed text and focus changes of a sheet control into
 * moves, selection changes, row and record edits and calls on the edit cycle. A key event first
 * runs KeyDown and HandleKey, then its character runs CharTyped, which either opens the editor on
 * the current cell or passes the character to KeyPress. A carriage return there runs Enter, which
 * may come back into HandleKey as an arrow key. Sheet, selection, scroller and editing are reached
 * through the view, and nearly every step reads the current cell afresh because the step before
 * may have moved it.
 */
#include "sheet/GridKeyboard.h"

#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QWidget>

#include "model/SheetModel.h"
#include "platform/canvas/CanvasTypes.h"
#include "platform/Exception.h"
#include "platform/Prompts.h"
#include "sheet/GridEditing.h"
#include "sheet/GridScroller.h"
#include "sheet/GridSelection.h"
#include "sheet/KeyText.h"

namespace {

// Keeps the four modifiers that HandleKey compares with ==. Qt also sets bits such as
// KeypadModifier: Shift with a keypad arrow arrives as Shift|Keypad, and without the mask the test
// against ShiftModifier alone would fail.
Qt::KeyboardModifiers ShiftState(Qt::KeyboardModifiers modifiers)
{
    return modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
}

} // namespace

TGridKeyboard::TGridKeyboard(std::unique_ptr<IKeyboardView> view) : m_view(std::move(view)) {}

// The event is raised before the grid acts on the key. key is a reference all the way down:
// HandleKey rewrites it to Left for Shift+Tab, so the caller sees the changed key afterwards.
void TGridKeyboard::KeyDown(int &key, Qt::KeyboardModifiers shift)
{
    shift = ShiftState(shift);
    m_view->FireKeyDown(key, shift);
    // The keys of the sheet and of its editors come here.
    try {
        HandleKey(key, shift, false);
    } catch (const Exception &error) {
        m_view->ShowDataError(error);
    }
}

// True means go on. Without vgoConfirmDelete nobody is asked; otherwise any answer but Cancel
// counts as consent.
bool TGridKeyboard::ConfirmRowDelete()
{
    if (!Sheet().HasOption(vgoConfirmDelete))
        return true;
    return Sheet().GridMessageBox(QStringLiteral("确定要删除这行数据？"), QStringLiteral("提示"),
                                 MB_OKCANCEL | MB_ICONINFORMATION) != IDCANCEL;
}

// Finds the cell that the current cell names as its Tab target, for both Tab and Enter. row and
// col are written only when the result is true. A -1 in either coordinate means no target, and the
// caller then makes its ordinary move.
bool TGridKeyboard::TabTarget(int &row, int &col)
{
    TGridSelection &selection = m_view->CellSelection();
    const TCellInfo *cell = Sheet().GetCell(selection.CurrentRow(), selection.CurrentCol());
    if (!cell || cell->GetTabNextRow() == -1 || cell->GetTabNextCol() == -1)
        return false;
    const int targetRow = cell->GetTabNextRow();
    const int targetCol = cell->GetTabNextCol();
    if (Sheet().IsInvalidCell(targetRow, targetCol))
        return false;
    // A target without a cell object passes this test; IsCellEnterable below still decides about
    // it.
    const TCellInfo *target = Sheet().GetCell(targetRow, targetCol);
    if (target && target->GetFixCell())
        return false;
    const int targetIndex = Sheet().CellIndex(targetRow, targetCol);
    // A target inside the current cell's own merged span would be no move at all, so it counts as
    // no target.
    if (selection.SameSpan(targetIndex, selection.CurrentIndex()) || !selection.IsCellEnterable(targetIndex, true))
        return false;
    row = targetRow;
    col = targetCol;
    return true;
}

// Moves the choice inside a radio cell. The result says whether the key is used up, not whether
// the choice changed: with 3 items and index 2, Down finds 2 < 2 false, changes nothing and still
// returns true, so Up and Down do not leave such a cell. From index -1 either direction chooses
// item 0.
bool TGridKeyboard::StepRadio(bool up)
{
    TGridSelection &selection = m_view->CellSelection();
    TCellInfo *cell = Sheet().GetCell(selection.CurrentRow(), selection.CurrentCol());
    if (!cell || cell->GetCellType() != ctRadioButton || cell->GetItems().isEmpty())
        return false;
    const int index = cell->GetItemIndex();
    if (up) {
        if (index > 0)
            cell->SetItemIndex(index - 1);
        else if (index < 0)
            cell->SetItemIndex(0);
    } else if (index < cell->GetItems().size() - 1) {
        cell->SetItemIndex(index + 1);
    }
    return true;
}

// Carries out one key. fromEnter is set when Enter moves down, and keeps that move from appending
// a row or record at the end as the Down key does.
void TGridKeyboard::HandleKey(int &key, Qt::KeyboardModifiers shift, bool fromEnter)
{
    shift = ShiftState(shift);
    // Shift+Tab moves like Left and never extends.
    if (key == Qt::Key_Tab && shift == Qt::ShiftModifier) {
        key = Qt::Key_Left;
        shift = Qt::NoModifier;
    }
    if (key == 0)
        return;
    TGridSelection &selection = m_view->CellSelection();
    const bool valid = selection.HasValidCurrentCell();
    // Only Shift alone extends the selection; Ctrl+Shift with an arrow makes a plain move. With
    // vgoAlwaysShowEditor the arrows do not extend either.
    const bool extend =
        shift == Qt::ShiftModifier && Sheet().HasOption(vgoMultiSelect) && !Sheet().HasOption(vgoAlwaysShowEditor);
    const bool ctrl = shift == Qt::ControlModifier;
    switch (key) {
    case Qt::Key_Tab: {
        if (!valid)
            break;
        int row = -1;
        int col = -1;
        // The cell's own Tab target comes before the general order of cells.
        if (TabTarget(row, col))
            m_view->CellSelection().SetCurrentCell(row, col);
        else
            m_view->CellSelection().MoveToNextCell();
        break;
    }
    case Qt::Key_Escape:
        Escape();
        break;
    case Qt::Key_PageUp:
        m_view->Scroller().Scroll(TScrollBarKind::Vert, TScrollCode::PageUp);
        break;
    case Qt::Key_PageDown:
        m_view->Scroller().Scroll(TScrollBarKind::Vert, TScrollCode::PageDown);
        break;
    case Qt::Key_End:
        m_view->Scroller().Scroll(TScrollBarKind::Vert, TScrollCode::Bottom);
        break;
    case Qt::Key_Home:
        m_view->Scroller().Scroll(TScrollBarKind::Vert, TScrollCode::Top);
        break;
    case Qt::Key_Left:
        if (!valid)
            break;
        if (extend)
            Extend(key);
        else
            PlainMove(key);
        break;
    case Qt::Key_Up:
        if (!valid)
            break;
        if (extend) {
            Extend(key);
            break;
        }
        // The flag swallows a single Up or Down: it is cleared here and the current cell stays, so
        // the next press moves again. An extending press breaks off above and leaves the flag set.
        if (m_comboStepped) {
            m_comboStepped = false;
            break;
        }
        if (StepRadio(true))
            break;
        PlainMove(key);
        break;
    case Qt::Key_Right:
        if (!valid)
            break;
        // Right goes to the next cell as Tab does, not through PlainMove, which therefore only
        // knows Left, Up and Down.
        if (extend)
            Extend(key);
        else
            m_view->CellSelection().MoveToNextCell();
        break;
    case Qt::Key_Down:
        if (!valid)
            break;
        if (extend) {
            Extend(key);
            break;
        }
        if (m_comboStepped) {
            m_comboStepped = false;
            break;
        }
        if (StepRadio(false))
            break;
        // This must come before PlainMove, which only looks for an existing cell below. A true
        // result also covers the case where nothing was added but the key is spent.
        if (!fromEnter && AppendAtLastRow())
            break;
        PlainMove(key);
        break;
    case Qt::Key_Insert:
        if (!(Sheet().HasOption(vgoCanInsert) || Sheet().HasOption(vgoCanAppend)) || !valid ||
            !Sheet().HasOption(vgoEditing))
            break;
        // A bound dataset gets a record, on a data row only.
        if (Sheet().DataBinding().HasActiveDataSet()) {
            // The second argument is true when only vgoCanAppend allows the insertion, since the
            // test above let the key through with either option.
            if (IsListDataRow(selection.CurrentRow()) && Sheet().DataBinding().DetailCanModify())
                Sheet().DataMutation().InsertRecord(selection.CurrentRow(), !Sheet().HasOption(vgoCanInsert));
            // Leaves even when no record was inserted, so with an active dataset the sheet-only
            // insertion below is not reached.
            break;
        }
        if (Sheet().HasOption(vgoCanInsert)) {
            Sheet().InsertRows(selection.CurrentRow(), 1, true);
        } else {
            Sheet().AppendRows(1, false);
            m_view->CellSelection().SetCurrentRow(Sheet().GetRows() - 1);
        }
        break;
    case Qt::Key_Delete:
        if (ctrl) {
            if (!Sheet().HasOption(vgoCanDelete) || !Sheet().HasOption(vgoEditing) || !valid)
                break;
            const TGridDataBinding &seam = Sheet().DataBinding();
            // A dataset that is active but holds no records takes the other branch, which deletes
            // the sheet row alone.
            if (seam.HasActiveDataSet() && seam.DataSetHoldsRecords()) {
                const int row = selection.CurrentRow();
                // The question comes last in the chain, so the user is not asked about a title or
                // footer row or a dataset that refuses changes.
                if (IsListDataRow(row) && seam.DetailCanModify() && ConfirmRowDelete())
                    Sheet().DataMutation().DeleteRecord(row);
            } else if (ConfirmRowDelete()) {
                Sheet().DeleteRow(selection.CurrentRow());
            }
        } else if (shift == Qt::NoModifier) {
            m_view->ClearSelectedCells();
        }
        break;
    case Qt::Key_A:
        if (ctrl && Sheet().HasOption(vgoCanSelectAll))
            m_view->CellSelection().SelectRange(0, 0, Sheet().GetRows() - 1, Sheet().GetCols() - 1);
        break;
    case Qt::Key_C:
        if (ctrl && Sheet().HasOption(vgoCanCopy))
            m_view->CopyToClipboard();
        break;
    case Qt::Key_F:
        if (ctrl && valid)
            m_view->ShowFindDialog();
        break;
    case Qt::Key_V:
        if (ctrl && Sheet().HasOption(vgoCanPaste) && Sheet().HasOption(vgoEditing)) {
            // Pasting over the records of a dataset that refuses changes
            // would change cells only.
            const TGridDataBinding &seam = Sheet().DataBinding();
            if (seam.HasActiveDataSet() && seam.DataSetHoldsRecords() && seam.IsDataRow(selection.CurrentRow()) &&
                !seam.DetailCanModify())
                break;
            m_view->PasteFromClipboard(false);
        }
        break;
    case Qt::Key_X:
        // A copy that failed leaves the cells as they are: their text would
        // be lost.
        if (ctrl && Sheet().HasOption(vgoCanCut) && m_view->CopyToClipboard())
            m_view->ClearSelectedCells();
        break;
    default:
        break;
    }
}

// --- moves

void TGridKeyboard::PlainMove(int key)
{
    // One move: those who follow the current cell hear it once, at its end.
    const TSheetSelection::TChange change(m_view->CellSelection().State());
    // row and col start at the current cell and become the cell found in the key's direction.
    // Until the position is set below, the old cell stays the current one.
    TGridSelection &selection = m_view->CellSelection();
    const int oldRow = selection.CurrentRow();
    const int oldCol = selection.CurrentCol();
    int row = oldRow;
    int col = oldCol;
    const TCellSearch order = key == Qt::Key_Left ? TCellSearch::Left
                              : key == Qt::Key_Up ? TCellSearch::Above
                                                  : TCellSearch::Below;
    const bool found = selection.FindCell(order, row, col);
    // OnLeaveCell comes before the question to the new cell. A refusal returns before the record,
    // the editor or the position has been touched.
    if (found) {
        if (oldRow >= 0 && oldCol >= 0 && Sheet().Events().OnLeaveCell)
            Sheet().Events().OnLeaveCell(Sheet().Sender(), oldRow, oldCol);
        if (!selection.AskBeforeEnter(row, col))
            return;
    }
    const bool changes = row != oldRow || col != oldCol;
    TGridDataMutation &data = Sheet().DataMutation();
    // Both branches close the editor before SetCurrentPosition, because the edit cycle works on
    // the view's current cell. Keep that order when changing either branch. Up and Down also move
    // to the row's record before they clear the selection, while Left clears first.
    if (key == Qt::Key_Left) {
        selection.ClearSelectionRepaint();
        m_view->RedrawOldFocusCell();
        if (row != oldRow)
            data.MoveToRecordOfRow(row, col, false);
        if (changes)
            m_view->HideEditor();
    } else {
        // Leaving a new record nobody filled in drops it.
        if (row != oldRow)
            data.MoveToRecordOfRow(row, col, true);
        if (changes)
            m_view->HideEditor();
        selection.ClearSelectionRepaint();
    }
    selection.SetCurrentPosition(row, col);
    selection.NormalizeCurrentCell(false);
    selection.UpdateRowSelect();
    // Normalizing can bring the position back to where it began. Then there is nothing to scroll
    // or redraw, and no after-enter event is raised.
    if (selection.CurrentRow() == oldRow && selection.CurrentCol() == oldCol)
        return;
    m_view->Scroller().ScrollCellIntoView(selection.CurrentRow(), selection.CurrentCol());
    selection.RefreshCurrentCell();
    // Read after the scroll, since scrolling moves the rectangle.
    const QRect rect = m_view->CellRect(selection.CurrentRow(), selection.CurrentCol());
    // One more line is scrolled when the cell still lies wholly behind the fixed part, or reaches
    // the lower edge. With ScrollAreaLeft at 120, a right edge of 120 scrolls and one of 121 does
    // not; with a client height of 400, a bottom edge of 400 scrolls and 399 does not.
    if (key == Qt::Key_Left && m_view->Scroller().ScrollAreaLeft() >= RightEdge(rect))
        m_view->Scroller().Scroll(TScrollBarKind::Horz, TScrollCode::LineUp);
    else if (key == Qt::Key_Up && m_view->Scroller().ScrollAreaTop() >= BottomEdge(rect))
        m_view->Scroller().Scroll(TScrollBarKind::Vert, TScrollCode::LineUp);
    else if (key == Qt::Key_Down && BottomEdge(rect) >= m_view->Scroller().ClientHeight())
        m_view->Scroller().Scroll(TScrollBarKind::Vert, TScrollCode::LineDown);
    if (found && selection.HasValidCurrentCell())
        selection.FireAfterEnter();
}

// Moves the free end of the selection by a step while the current cell stays as the anchor.
// Without merges, from current cell (2, 2) Right selects columns 2 to 3, and Left then brings the
// end back to column 2. An empty selection starts at the current cell.
void TGridKeyboard::Extend(int key)
{
    TGridSelection &selection = m_view->CellSelection();
    const TGridRange before = selection.SelectedRange();
    int endRow = before.IsEmpty() ? selection.CurrentRow() : selection.SelEndRow();
    int endCol = before.IsEmpty() ? selection.CurrentCol() : selection.SelEndCol();
    // The moving end starts from the far side of a merge it sits in.
    if (const TCellInfo *cell = Sheet().GetCell(endRow, endCol)) {
        switch (key) {
        case Qt::Key_Left:
            if (!cell->IsShownCell() && cell->GetMergeMasterCol() >= 0)
                endCol = cell->GetMergeMasterCol();
            break;
        case Qt::Key_Right:
            // A shown cell at column 2 that spans 3 columns puts the end at 2 + 3 - 1 = 4, so the
            // step goes to column 5 and leaves the merge. Left and Up instead jump from a covered
            // cell to its master.
            if (cell->IsShownCell())
                endCol = cell->GetCol() + cell->GetCols() - 1;
            break;
        case Qt::Key_Up:
            if (!cell->IsShownCell() && cell->GetMergeMasterRow() >= 0)
                endRow = cell->GetMergeMasterRow();
            break;
        default:
            if (cell->IsShownCell())
                endRow = cell->GetRow() + cell->GetRows() - 1;
            break;
        }
    }
    const int lastRow = Sheet().GetRows() - 1;
    const int lastCol = Sheet().GetCols() - 1;
    // The limits apply to the free end, not to the selected range. The default cases here and in
    // step stand for Down.
    const auto canMove = [&] {
        switch (key) {
        case Qt::Key_Left:
            return endCol > 0;
        case Qt::Key_Right:
            return endCol < lastCol;
        case Qt::Key_Up:
            return endRow > 0;
        default:
            return endRow < lastRow;
        }
    };
    const auto step = [&] {
        switch (key) {
        case Qt::Key_Left:
            --endCol;
            break;
        case Qt::Key_Right:
            ++endCol;
            break;
        case Qt::Key_Up:
            --endRow;
            break;
        default:
            ++endRow;
            break;
        }
    };
    if (!canMove())
        return;
    const int row = selection.CurrentRow();
    const int col = selection.CurrentCol();
    step();
    TGridRange range = Sheet().ExpandRangeByMerges(row, col, endRow, endCol);
    // A step that only selects the same merged range again goes on.
    while (range == before && canMove()) {
        // With columns 0 to 3 selected and the end on covered column 2, the first step to 3 gives
        // the same range again; the next, to 4, widens it. canMove ends the loop at the edge of
        // the sheet.
        step();
        range = Sheet().ExpandRangeByMerges(row, col, endRow, endCol);
    }
    selection.ClearSelectionRepaint();
    m_view->CellSelection().SelectRange(range.Top, range.Left, range.Bottom, range.Right);
    // SelectRange got corners widened by merges, which no longer tell where the free end is. It is
    // stored after that call, so the next Shift+arrow goes on from the real end.
    selection.SetSelEnd(endRow, endCol);
}

// With 10 rows, 1 title row and 1 footer row, rows 1 to 8 pass. When titles and footers fill the
// sheet, no row does.
bool TGridKeyboard::IsListDataRow(int row) const
{
    return row >= Sheet().GetTitleRows() && row <= Sheet().GetRows() - Sheet().GetFooterRows() - 1;
}

// Handles Down at the end of the data. True means the key is used up, which includes staying put
// on a new record; false leaves the move to PlainMove.
bool TGridKeyboard::AppendAtLastRow()
{
    TGridSelection &selection = m_view->CellSelection();
    const TGridDataBinding &seam = Sheet().DataBinding();
    const int row = selection.CurrentRow();
    const int col = selection.CurrentCol();
    // The last record of a bound dataset: a new one follows.
    if (seam.MasterFieldKind(row, col) == TDataFieldKind::None && seam.IsDataRow(row) &&
        Sheet().GetRows() - Sheet().GetFooterRows() == row + 1) {
        // A new record that nobody has changed is already waiting here, so Down stays on it
        // instead of adding another empty one.
        if (seam.DetailInsertingUnchanged())
            return true;
        if (Sheet().HasOption(vgoCanAppend) && Sheet().HasOption(vgoEditing) && seam.DetailCanModify()) {
            // The editor closes before the record under it is posted.
            m_view->HideEditor();
            Sheet().DataMutation().PostAndAppendRecord();
            return true;
        }
    }
    // This case counts from the last row of the whole sheet, footer rows included: with 10 rows
    // only row 9 passes.
    if (selection.CurrentRow() != Sheet().GetRows() - 1 || !Sheet().HasOption(vgoCanAppend) ||
        !Sheet().HasOption(vgoEditing))
        return false;
    Sheet().AppendRows(1, false);
    // GetRows is asked again after the append: 10 rows have become 11, so row 10 becomes current.
    m_view->CellSelection().SetCurrentRow(Sheet().GetRows() - 1);
    return true;
}

// --- Esc and Enter

void TGridKeyboard::Escape()
{
    TGridEditing &editing = m_view->Editing();
    // Read before CancelEdit, so that CancelEdits below learns how Esc found the editor, whatever
    // the cancel did to the mode.
    const bool editorWasOpen = editing.EditorMode();
    if (editorWasOpen)
        editing.CancelEdit();
    Sheet().DataMutation().CancelEdits(m_view->CellSelection().CurrentRow(), m_view->CellSelection().CurrentCol(), editorWasOpen);
    const TMouseState state = m_view->CellSelection().MouseState();
    // During a row or column resize Esc ends the resize and leaves the scroll position alone.
    if (state == TMouseState::SizingRow || state == TMouseState::SizingCol)
        m_view->CancelSizing();
    else
        m_view->Scroller().ScrollCellIntoView(m_view->CellSelection().CurrentRow(), m_view->CellSelection().CurrentCol());
}

// Receives the characters that opened no editor. After the event only a carriage return has an
// action of its own; a letter typed on a read-only cell, for example, ends here.
void TGridKeyboard::KeyPress(QChar &key)
{
    m_view->FireKeyPress(key);
    if (key != u'\r')
        return;
    try {
        Enter();
    } catch (const Exception &error) {
        m_view->ShowDataError(error);
    }
}

// Tries three things in order: the cell's own Tab target, then editing in place when no Enter
// direction is set, then a move in the set direction.
void TGridKeyboard::Enter()
{
    TGridSelection &selection = m_view->CellSelection();
    TGridEditing &editing = m_view->Editing();
    int row = -1;
    int col = -1;
    if (selection.HasValidCurrentCell() && TabTarget(row, col)) {
        m_view->CellSelection().SetCurrentCell(row, col);
        return;
    }
    TCellInfo *cell = Sheet().GetCell(selection.CurrentRow(), selection.CurrentCol());
    const bool multiLine = cell && (cell->GetCellType() == ctRichEdit || cell->GetCellType() == ctMemo);
    const TMoveDirectory direction = Sheet().GetMoveDirEnter();
    if (direction == mdNone) {
        if (editing.EditorMode()) {
            // A memo or rich text editor stays open, since Enter makes a new line there.
            if (cell && !multiLine)
                m_view->HideEditor();
        } else if (!(cell && cell->GetFixCell())) {
            m_view->Editing().BeginEditCurrentCell();
        }
        // Enter flips a check box, unless the cell refuses changes.
        if (cell && cell->GetCellType() == ctCheckBox && !m_view->Editing().IsCellReadOnly(cell))
            cell->SetChecked(!cell->GetChecked());
        return;
    }
    if (editing.EditorMode() && multiLine)
        return; // Enter belongs to the editor
    if (editing.EditorMode() && cell)
        m_view->HideEditor();
    int key = 0;
    switch (direction) {
    case mdLeft:
        if (!selection.HasValidCurrentCell())
            return;
        key = Qt::Key_Left;
        break;
    case mdTop:
        key = Qt::Key_Up;
        break;
    case mdRight:
        key = Qt::Key_Right;
        break;
    default:
        key = Qt::Key_Down;
        break;
    }
    // Calls HandleKey directly, so no key-down event is raised for the arrow that stands in for
    // Enter. The arrow's other rules still hold: on a radio cell with items, Enter set to move up
    // or down steps the choice and stays in the cell.
    HandleKey(key, Qt::NoModifier, direction == mdBottom);
}

// --- typing

bool TGridKeyboard::TypingOpensEditor()
{
    TGridSelection &selection = m_view->CellSelection();
    if (!selection.HasValidCurrentCell())
        return false;
    // EnsureCell rather than GetCell: a cell still without an object can be typed into, and the
    // checks below need one to ask.
    TCellInfo *cell = Sheet().EnsureCell(selection.CurrentRow(), selection.CurrentCol());
    if (!cell || cell->GetCellType() == ctCheckBox || cell->GetCellType() == ctRadioButton)
        return false;
    // Fixed cells take typing only in design mode.
    if (cell->GetFixCell() && !Sheet().GetDesignMode())
        return false;
    return !m_view->Editing().IsCellReadOnly(cell);
}

// A character that opens the editor goes straight into it and does not pass through KeyPress, so
// no key-press event is raised for it here.
void TGridKeyboard::CharTyped(QChar key)
{
    const ushort code = key.unicode();
    // Lets Backspace (8) and everything from the space (32) up open the editor, except 127, the
    // Delete character. Tab (9), carriage return (13) and Esc (27) therefore reach KeyPress.
    if ((code == 8 || code >= 32) && code != 127 && TypingOpensEditor()) {
        if (m_view->CellSelection().CurrentIndex() >= 0)
            m_view->RedrawOldFocusCell();
        m_view->Editing().BeginEditWithKey(QString(key));
        return;
    }
    KeyPress(key);
}

void TGridKeyboard::KeyPressEvent(QKeyEvent *event)
{
    int key = event->key();
    // Backtab is how Shift+Tab arrives.
    Qt::KeyboardModifiers shift = event->modifiers();
    if (key == Qt::Key_Backtab) {
        key = Qt::Key_Tab;
        shift |= Qt::ShiftModifier;
    }
    // Qt reports key 0 for events that bring only text, such as the result of a compose sequence.
    // These skip the key handling but still type their character below.
    if (key != 0)
        KeyDown(key, shift);
    // The character is handled after the key, so it meets the cell that is current once HandleKey
    // has finished.
    const QChar typed = TypedCharacter(event);
    if (typed.isNull())
        return;
    CharTyped(typed);
    // The editor the key may have opened takes the rest of a composed text.
    const QString text = event->text();
    // For the text "ab", CharTyped opens the editor with "a" and "b" is typed here. If no editor
    // opened, the rest is dropped.
    if (text.size() > 1 && typed == text.front() && m_view->Editing().EditorMode()) {
        if (IInplaceEditor *editor = m_view->Editing().OpenEditor())
            editor->TypeText(text.mid(1));
    }
}

// Handles text from an input method that reaches the grid itself: an open editor gets the event as
// it is, otherwise the event may open one.
void TGridKeyboard::InputMethod(QInputMethodEvent *event)
{
    TGridEditing &editing = m_view->Editing();
    if (editing.EditorMode()) {
        // The mode can be on without an editor (SetEditorModeQuiet); the event is then treated as
        // if no edit were open.
        if (IInplaceEditor *editor = editing.OpenEditor()) {
            QCoreApplication::sendEvent(editor->Widget(), event);
            return;
        }
    }
    const QString commit = event->commitString();
    const bool composing = !event->preeditString().isEmpty();
    // An event with neither committed nor composing text must not open an editor.
    // TypingOpensEditor is asked last because it may create the cell's object.
    if ((commit.isEmpty() && !composing) || !TypingOpensEditor())
        return;
    if (m_view->CellSelection().CurrentIndex() >= 0)
        m_view->RedrawOldFocusCell();
    // Finished text needs no composition in the editor and is typed in one piece.
    if (!composing) {
        editing.BeginEditWithKey(commit);
        return;
    }
    // A composition begins: the editor opens empty and shows it.
    editing.BeginEditWithKey(QString());
    // Asked again because the edit may not have opened. The whole event is passed on, so text it
    // commits along with the new composition arrives too.
    if (IInplaceEditor *editor = editing.OpenEditor())
        QCoreApplication::sendEvent(editor->Widget(), event);
}

// --- focus

void TGridKeyboard::FocusChanged(QWidget *old, QWidget *now)
{
    // Called from a signal: a field that refuses the committed text is told.
    try {
        FollowFocus(old, now);
    } catch (const Exception &error) {
        m_view->ShowDataError(error);
    }
}

// Acts only when the grid widget itself loses or gains the focus; a change between two other
// widgets, such as from the editor to another control, does nothing here.
void TGridKeyboard::FollowFocus(QWidget *old, QWidget *now)
{
    TGridEditing &editing = m_view->Editing();
    IInplaceEditor *open = editing.OpenEditor();
    QWidget *openWidget = open ? open->Widget() : nullptr;
    if (old == &m_view->Widget() && now != &m_view->Widget()) {
        if (now && m_view->Widget().isAncestorOf(now))
            m_view->RedrawOldFocusCell();
        // Focus passing into the open editor is part of the edit and leaves it open. Any other
        // destination closes it, as does a mode without an editor widget.
        if (editing.EditorMode() && (!openWidget || now != openWidget))
            m_view->HideEditor();
    } else if (now == &m_view->Widget() && old != &m_view->Widget()) {
        // Focus coming back from the open editor itself leaves the edit as it is; coming from any
        // other widget, the editor is shown again.
        if (editing.EditorMode() && (!openWidget || old != openWidget))
            m_view->Editing().ShowEditor();
    }
}
