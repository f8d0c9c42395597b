#include "sheet/GridKeyboard.h"

#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>

#include "platform/CanvasTypes.h"
#include "platform/Exception.h"
#include "platform/Prompts.h"
#include "sheet/GridEditing.h"
#include "sheet/GridMouse.h"
#include "sheet/GridSelection.h"
#include "sheet/KeyText.h"
#include "sheet/VorGrids.h"

namespace {

Qt::KeyboardModifiers ShiftState(Qt::KeyboardModifiers modifiers)
{
    return modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
}

} // namespace

TGridKeyboard::TGridKeyboard(TCustomVorGrid &grid) : m_grid(grid) {}

void TGridKeyboard::KeyDown(int &key, Qt::KeyboardModifiers shift)
{
    shift = ShiftState(shift);
    if (m_grid.OnKeyDown)
        m_grid.OnKeyDown(&m_grid, key, shift);
    // The keys of the sheet and of its editors come here.
    try {
        HandleKey(key, shift, false);
    } catch (const Exception &error) {
        m_grid.ShowDataError(error);
    }
}

bool TGridKeyboard::ConfirmRowDelete()
{
    if (!m_grid.HasOption(vgoConfirmDelete))
        return true;
    return m_grid.GridMessageBox(QStringLiteral("确定要删除这行数据？"), QStringLiteral("提示"),
                                 MB_OKCANCEL | MB_ICONINFORMATION) != IDCANCEL;
}

bool TGridKeyboard::TabTarget(int &row, int &col)
{
    TGridSelection &selection = m_grid.CellSelection();
    const TCellInfo *cell = m_grid.GetCell(selection.CurrentRow(), selection.CurrentCol());
    if (!cell || cell->GetTabNextRow() == -1 || cell->GetTabNextCol() == -1)
        return false;
    const int targetRow = cell->GetTabNextRow();
    const int targetCol = cell->GetTabNextCol();
    if (m_grid.IsInvalidCell(targetRow, targetCol))
        return false;
    const TCellInfo *target = m_grid.GetCell(targetRow, targetCol);
    if (target && target->GetFixCell())
        return false;
    const int targetIndex = m_grid.CellIndex(targetRow, targetCol);
    if (selection.SameSpan(targetIndex, selection.CurrentIndex()) || !selection.IsCellEnterable(targetIndex, true))
        return false;
    row = targetRow;
    col = targetCol;
    return true;
}

bool TGridKeyboard::StepRadio(bool up)
{
    TGridSelection &selection = m_grid.CellSelection();
    TCellInfo *cell = m_grid.GetCell(selection.CurrentRow(), selection.CurrentCol());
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
    TGridSelection &selection = m_grid.CellSelection();
    const bool valid = selection.HasValidCurrentCell();
    const bool extend =
        shift == Qt::ShiftModifier && m_grid.HasOption(vgoMultiSelect) && !m_grid.HasOption(vgoAlwaysShowEditor);
    const bool ctrl = shift == Qt::ControlModifier;
    switch (key) {
    case Qt::Key_Tab: {
        if (!valid)
            break;
        int row = -1;
        int col = -1;
        if (TabTarget(row, col))
            m_grid.SetCurrentCell(row, col);
        else
            m_grid.MoveToNextCell();
        break;
    }
    case Qt::Key_Escape:
        Escape();
        break;
    case Qt::Key_PageUp:
        m_grid.Scroll(TScrollBarKind::Vert, TScrollCode::PageUp);
        break;
    case Qt::Key_PageDown:
        m_grid.Scroll(TScrollBarKind::Vert, TScrollCode::PageDown);
        break;
    case Qt::Key_End:
        m_grid.Scroll(TScrollBarKind::Vert, TScrollCode::Bottom);
        break;
    case Qt::Key_Home:
        m_grid.Scroll(TScrollBarKind::Vert, TScrollCode::Top);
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
        if (extend)
            Extend(key);
        else
            m_grid.MoveToNextCell();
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
        if (!fromEnter && AppendAtLastRow())
            break;
        PlainMove(key);
        break;
    case Qt::Key_Insert:
        if (!(m_grid.HasOption(vgoCanInsert) || m_grid.HasOption(vgoCanAppend)) || !valid ||
            !m_grid.HasOption(vgoEditing))
            break;
        // A bound dataset gets a record, on a data row only.
        if (m_grid.Model().DataBinding().HasActiveDataSet()) {
            if (IsListDataRow(selection.CurrentRow()) && m_grid.Model().DataBinding().DetailCanModify())
                m_grid.Model().DataMutation().InsertRecord(selection.CurrentRow(), !m_grid.HasOption(vgoCanInsert));
            break;
        }
        if (m_grid.HasOption(vgoCanInsert)) {
            m_grid.InsertRows(selection.CurrentRow(), 1, true);
        } else {
            m_grid.AppendOneRow();
            m_grid.SetCurrentRow(m_grid.GetRows() - 1);
        }
        break;
    case Qt::Key_Delete:
        if (ctrl) {
            if (!m_grid.HasOption(vgoCanDelete) || !m_grid.HasOption(vgoEditing) || !valid)
                break;
            const TGridDataBinding &seam = m_grid.Model().DataBinding();
            if (seam.HasActiveDataSet() && seam.DataSetHoldsRecords()) {
                const int row = selection.CurrentRow();
                if (IsListDataRow(row) && seam.DetailCanModify() && ConfirmRowDelete())
                    m_grid.Model().DataMutation().DeleteRecord(row);
            } else if (ConfirmRowDelete()) {
                m_grid.DeleteRow(selection.CurrentRow());
            }
        } else if (shift == Qt::NoModifier) {
            m_grid.ClearSelectedCells();
        }
        break;
    case Qt::Key_A:
        if (ctrl && m_grid.HasOption(vgoCanSelectAll))
            m_grid.SelectRange(0, 0, m_grid.GetRows() - 1, m_grid.GetCols() - 1);
        break;
    case Qt::Key_C:
        if (ctrl && m_grid.HasOption(vgoCanCopy))
            m_grid.CopyToClipboard();
        break;
    case Qt::Key_F:
        if (ctrl && valid)
            m_grid.ShowFindDialog();
        break;
    case Qt::Key_V:
        if (ctrl && m_grid.HasOption(vgoCanPaste) && m_grid.HasOption(vgoEditing)) {
            // Pasting over the records of a dataset that refuses changes
            // would change cells only.
            const TGridDataBinding &seam = m_grid.Model().DataBinding();
            if (seam.HasActiveDataSet() && seam.DataSetHoldsRecords() && seam.IsDataRow(selection.CurrentRow()) &&
                !seam.DetailCanModify())
                break;
            m_grid.PasteFromClipboard(false);
        }
        break;
    case Qt::Key_X:
        // A copy that failed leaves the cells as they are: their text would
        // be lost.
        if (ctrl && m_grid.HasOption(vgoCanCut) && m_grid.CopyToClipboard())
            m_grid.ClearSelectedCells();
        break;
    default:
        break;
    }
}

// --- moves

void TGridKeyboard::PlainMove(int key)
{
    // One move: those who follow the current cell hear it once, at its end.
    const TSheetSelection::TChange change(m_grid.SelectionModel());
    TGridSelection &selection = m_grid.CellSelection();
    const int oldRow = selection.CurrentRow();
    const int oldCol = selection.CurrentCol();
    int row = oldRow;
    int col = oldCol;
    const TCellSearch order = key == Qt::Key_Left ? TCellSearch::Left
                              : key == Qt::Key_Up ? TCellSearch::Above
                                                  : TCellSearch::Below;
    const bool found = selection.FindCell(order, row, col);
    if (found) {
        if (oldRow >= 0 && oldCol >= 0 && m_grid.OnLeaveCell)
            m_grid.OnLeaveCell(&m_grid, oldRow, oldCol);
        if (!selection.AskBeforeEnter(row, col))
            return;
    }
    const bool changes = row != oldRow || col != oldCol;
    TGridDataMutation &data = m_grid.Model().DataMutation();
    if (key == Qt::Key_Left) {
        selection.ClearSelectionRepaint();
        m_grid.RedrawOldFocusCell();
        if (row != oldRow)
            data.MoveToRecordOfRow(row, col, false);
        if (changes)
            m_grid.HideEditor();
    } else {
        // Leaving a new record nobody filled in drops it.
        if (row != oldRow)
            data.MoveToRecordOfRow(row, col, true);
        if (changes)
            m_grid.HideEditor();
        selection.ClearSelectionRepaint();
    }
    selection.SetCurrentPosition(row, col);
    selection.NormalizeCurrentCell(false);
    selection.UpdateRowSelect();
    if (selection.CurrentRow() == oldRow && selection.CurrentCol() == oldCol)
        return;
    m_grid.ScrollCellIntoView(selection.CurrentRow(), selection.CurrentCol());
    selection.RefreshCurrentCell();
    const QRect rect = m_grid.CellRect(selection.CurrentRow(), selection.CurrentCol());
    if (key == Qt::Key_Left && m_grid.ScrollAreaLeft() >= RightEdge(rect))
        m_grid.Scroll(TScrollBarKind::Horz, TScrollCode::LineUp);
    else if (key == Qt::Key_Up && m_grid.ScrollAreaTop() >= BottomEdge(rect))
        m_grid.Scroll(TScrollBarKind::Vert, TScrollCode::LineUp);
    else if (key == Qt::Key_Down && BottomEdge(rect) >= m_grid.ClientHeight())
        m_grid.Scroll(TScrollBarKind::Vert, TScrollCode::LineDown);
    if (found && selection.HasValidCurrentCell())
        selection.FireAfterEnter();
}

void TGridKeyboard::Extend(int key)
{
    TGridSelection &selection = m_grid.CellSelection();
    const TGridRange before = selection.SelectedRange();
    int endRow = before.IsEmpty() ? selection.CurrentRow() : selection.SelEndRow();
    int endCol = before.IsEmpty() ? selection.CurrentCol() : selection.SelEndCol();
    // The moving end starts from the far side of a merge it sits in.
    if (const TCellInfo *cell = m_grid.GetCell(endRow, endCol)) {
        switch (key) {
        case Qt::Key_Left:
            if (!cell->IsShownCell() && cell->GetMergeMasterCol() >= 0)
                endCol = cell->GetMergeMasterCol();
            break;
        case Qt::Key_Right:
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
    const int lastRow = m_grid.GetRows() - 1;
    const int lastCol = m_grid.GetCols() - 1;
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
    TGridRange range = m_grid.ExpandRangeByMerges(row, col, endRow, endCol);
    // A step that only selects the same merged range again goes on.
    while (range == before && canMove()) {
        step();
        range = m_grid.ExpandRangeByMerges(row, col, endRow, endCol);
    }
    selection.ClearSelectionRepaint();
    m_grid.SelectRange(range.Top, range.Left, range.Bottom, range.Right);
    selection.SetSelEnd(endRow, endCol);
}

bool TGridKeyboard::IsListDataRow(int row) const
{
    return row >= m_grid.GetTitleRows() && row <= m_grid.GetRows() - m_grid.GetFooterRows() - 1;
}

bool TGridKeyboard::AppendAtLastRow()
{
    TGridSelection &selection = m_grid.CellSelection();
    const TGridDataBinding &seam = m_grid.Model().DataBinding();
    const int row = selection.CurrentRow();
    const int col = selection.CurrentCol();
    // The last record of a bound dataset: a new one follows.
    if (seam.MasterFieldKind(row, col) == TDataFieldKind::None && seam.IsDataRow(row) &&
        m_grid.GetRows() - m_grid.GetFooterRows() == row + 1) {
        if (seam.DetailInsertingUnchanged())
            return true;
        if (m_grid.HasOption(vgoCanAppend) && m_grid.HasOption(vgoEditing) && seam.DetailCanModify()) {
            m_grid.HideEditor();
            m_grid.Model().DataMutation().PostAndAppendRecord();
            return true;
        }
    }
    if (selection.CurrentRow() != m_grid.GetRows() - 1 || !m_grid.HasOption(vgoCanAppend) ||
        !m_grid.HasOption(vgoEditing))
        return false;
    m_grid.AppendOneRow();
    m_grid.SetCurrentRow(m_grid.GetRows() - 1);
    return true;
}

// --- Esc and Enter

void TGridKeyboard::Escape()
{
    TGridEditing &editing = m_grid.Editing();
    const bool editorWasOpen = editing.EditorMode();
    if (editorWasOpen)
        editing.CancelEdit();
    m_grid.Model().DataMutation().CancelEdits(m_grid.GetCurrentRow(), m_grid.GetCurrentCol(), editorWasOpen);
    const TMouseState state = m_grid.CellSelection().MouseState();
    if (state == TMouseState::SizingRow || state == TMouseState::SizingCol)
        m_grid.Mouse().CancelSizing();
    else
        m_grid.ScrollCellIntoView(m_grid.GetCurrentRow(), m_grid.GetCurrentCol());
}

void TGridKeyboard::KeyPress(QChar &key)
{
    if (m_grid.OnKeyPress)
        m_grid.OnKeyPress(&m_grid, key);
    if (key != u'\r')
        return;
    try {
        Enter();
    } catch (const Exception &error) {
        m_grid.ShowDataError(error);
    }
}

void TGridKeyboard::Enter()
{
    TGridSelection &selection = m_grid.CellSelection();
    TGridEditing &editing = m_grid.Editing();
    int row = -1;
    int col = -1;
    if (selection.HasValidCurrentCell() && TabTarget(row, col)) {
        m_grid.SetCurrentCell(row, col);
        return;
    }
    TCellInfo *cell = m_grid.GetCell(selection.CurrentRow(), selection.CurrentCol());
    const bool multiLine = cell && (cell->GetCellType() == ctRichEdit || cell->GetCellType() == ctMemo);
    const TMoveDirectory direction = m_grid.GetMoveDirEnter();
    if (direction == mdNone) {
        if (editing.EditorMode()) {
            if (cell && !multiLine)
                m_grid.HideEditor();
        } else if (!(cell && cell->GetFixCell())) {
            m_grid.BeginEditCurrentCell();
        }
        // Enter flips a check box, unless the cell refuses changes.
        if (cell && cell->GetCellType() == ctCheckBox && !m_grid.IsCellReadOnly(cell))
            cell->SetChecked(!cell->GetChecked());
        return;
    }
    if (editing.EditorMode() && multiLine)
        return; // Enter belongs to the editor
    if (editing.EditorMode() && cell)
        m_grid.HideEditor();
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
    HandleKey(key, Qt::NoModifier, direction == mdBottom);
}

// --- typing

bool TGridKeyboard::TypingOpensEditor()
{
    TGridSelection &selection = m_grid.CellSelection();
    if (!selection.HasValidCurrentCell())
        return false;
    TCellInfo *cell = m_grid.EnsureCell(selection.CurrentRow(), selection.CurrentCol());
    if (!cell || cell->GetCellType() == ctCheckBox || cell->GetCellType() == ctRadioButton)
        return false;
    if (cell->GetFixCell() && !m_grid.GetDesignMode())
        return false;
    return !m_grid.IsCellReadOnly(cell);
}

void TGridKeyboard::CharTyped(QChar key)
{
    const ushort code = key.unicode();
    if ((code == 8 || code >= 32) && code != 127 && TypingOpensEditor()) {
        if (m_grid.GetCurrentIndex() >= 0)
            m_grid.RedrawOldFocusCell();
        m_grid.Editing().BeginEditWithKey(QString(key));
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
    if (key != 0)
        KeyDown(key, shift);
    const QChar typed = TypedCharacter(event);
    if (typed.isNull())
        return;
    CharTyped(typed);
    // The editor the key may have opened takes the rest of a composed text.
    const QString text = event->text();
    if (text.size() > 1 && typed == text.front() && m_grid.Editing().EditorMode()) {
        if (IInplaceEditor *editor = m_grid.Editing().OpenEditor())
            editor->TypeText(text.mid(1));
    }
}

void TGridKeyboard::InputMethod(QInputMethodEvent *event)
{
    TGridEditing &editing = m_grid.Editing();
    if (editing.EditorMode()) {
        if (IInplaceEditor *editor = editing.OpenEditor()) {
            QCoreApplication::sendEvent(editor->Widget(), event);
            return;
        }
    }
    const QString commit = event->commitString();
    const bool composing = !event->preeditString().isEmpty();
    if ((commit.isEmpty() && !composing) || !TypingOpensEditor())
        return;
    if (m_grid.GetCurrentIndex() >= 0)
        m_grid.RedrawOldFocusCell();
    if (!composing) {
        editing.BeginEditWithKey(commit);
        return;
    }
    // A composition begins: the editor opens empty and shows it.
    editing.BeginEditWithKey(QString());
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
        m_grid.ShowDataError(error);
    }
}

void TGridKeyboard::FollowFocus(QWidget *old, QWidget *now)
{
    TGridEditing &editing = m_grid.Editing();
    IInplaceEditor *open = editing.OpenEditor();
    QWidget *openWidget = open ? open->Widget() : nullptr;
    if (old == &m_grid && now != &m_grid) {
        if (now && m_grid.isAncestorOf(now))
            m_grid.RedrawOldFocusCell();
        if (editing.EditorMode() && (!openWidget || now != openWidget))
            m_grid.HideEditor();
    } else if (now == &m_grid && old != &m_grid) {
        if (editing.EditorMode() && (!openWidget || old != openWidget))
            m_grid.ShowEditor();
    }
}
