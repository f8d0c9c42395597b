#include "sheet/VorGrids.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include "model/AxisSteps.h"
#include "model/RowFitting.h"
#include "platform/WorkProgress.h"
#include "platform/canvas/Canvas.h"
#include "platform/Exception.h"
#include "platform/Prompts.h"
#include "sheet/GridEditing.h"
#include "sheet/GridKeyboard.h"
#include "sheet/GridMouse.h"
#include "sheet/InplaceEdit.h"
#include "sheet/VorGrid_p.h"

// The control's side of scrolling, selection, keyboard, mouse and editing:
// the widget's events go to the class of their concern, and the sheet's
// operations of those concerns forward there.

namespace {

// The control's side of what every input concern reaches (View derives from
// IInteractionView).
template <class View>
class TInteractionSide : public View
{
public:
    explicit TInteractionSide(TCustomVorGrid &grid) : m_grid(grid) {}

    QWidget &Widget() override { return m_grid; }
    TSheetModel &Model() override { return m_grid.Model(); }
    TGridSelection &CellSelection() override { return m_grid.CellSelection(); }
    TGridScroller &Scroller() override { return m_grid.Scroller(); }
    TGridEditing &Editing() override { return m_grid.Editing(); }
    QRect CellRect(int row, int col) const override { return m_grid.CellRect(row, col); }
    void RedrawOldFocusCell() override { m_grid.RedrawOldFocusCell(); }

protected:
    TCustomVorGrid &m_grid;
};

// The control as its keyboard sees it.
class TKeyboardView final : public TInteractionSide<IKeyboardView>
{
public:
    using TInteractionSide::TInteractionSide;

    void FireKeyDown(int &key, Qt::KeyboardModifiers shift) override
    {
        if (m_grid.OnKeyDown)
            m_grid.OnKeyDown(&m_grid, key, shift);
    }
    void FireKeyPress(QChar &key) override
    {
        if (m_grid.OnKeyPress)
            m_grid.OnKeyPress(&m_grid, key);
    }
    void HideEditor() override { m_grid.HideEditor(); }
    void CancelSizing() override { m_grid.Mouse().CancelSizing(); }
    void ShowDataError(const Exception &error) override { m_grid.ShowDataError(error); }
    bool CopyToClipboard() override { return m_grid.CopyToClipboard(); }
    void PasteFromClipboard(bool valuesOnly) override { m_grid.PasteFromClipboard(valuesOnly); }
    void ShowFindDialog() override { m_grid.ShowFindDialog(); }
    void ClearSelectedCells() override { m_grid.ClearSelectedCells(); }
};

// The control as its mouse sees it.
class TMouseView final : public TInteractionSide<IMouseView>
{
public:
    using TInteractionSide::TInteractionSide;

    QRect CellSpanRect(int row, int col) const override { return m_grid.CellSpanRect(row, col); }
    void InvalidateClientRect(const QRect &rect) override { m_grid.InvalidateClientRect(rect); }
    void InvalidateTitleBars() override
    {
        m_grid.InvalidateRowTitleBar();
        m_grid.InvalidateColumnTitleBar();
    }
    void DrawFocusCell() override { m_grid.DrawFocusCell(); }
    // The control its window focuses: a press on a window that is not
    // active yet (the window system activates it after the press that asks
    // for it, and no one may have given the activation back after a dialog)
    // still reaches the cells once the control took its window's focus.
    bool IsActiveControl() const override
    {
        const QWidget *focus = m_grid.window()->focusWidget();
        return m_grid.IsActiveControl() || (focus && (focus == &m_grid || m_grid.isAncestorOf(focus)));
    }
    bool IsReadOnlyAt(int row, int col) override { return m_grid.IsReadOnlyAt(row, col); }
    void UpdateCellHint(QPoint point, int row, int col, const TCellInfo *cell) override
    {
        m_grid.UpdateCellHint(point, row, col, cell);
    }
    void FireMouse(TMouseAct act, Qt::MouseButton button, Qt::KeyboardModifiers shift, QPoint point) override
    {
        const TMouseEvent &event = act == TMouseAct::Down   ? m_grid.OnMouseDown
                                   : act == TMouseAct::Move ? m_grid.OnMouseMove
                                                            : m_grid.OnMouseUp;
        if (event)
            event(&m_grid, button, shift, point.x(), point.y());
    }
    void FireClick(bool isDouble) override
    {
        const TNotifyEvent &event = isDouble ? m_grid.OnDblClick : m_grid.OnClick;
        if (event)
            event(&m_grid);
    }
    void FireSetCursor(int row, int col, const QRect &rect, QPoint point, TCursor &cursor) override
    {
        if (m_grid.OnSetCursor)
            m_grid.OnSetCursor(&m_grid, row, col, rect, point.x(), point.y(), cursor);
    }
};

// The control as its edit cycle sees it.
class TEditingView final : public IEditingView
{
public:
    TEditingView(TCustomVorGrid &grid, TSheetObserver &listener) : m_grid(grid), m_listener(listener) {}

    TSheetModel &Model() override { return m_grid.Model(); }
    TSheetObserver *Listener() override { return &m_listener; }
    TGridSelection &CellSelection() override { return m_grid.CellSelection(); }
    QRect CellSpanRect(int row, int col) const override { return m_grid.CellSpanRect(row, col); }
    bool EditorMayShow() const override
    {
        return m_grid.WindowExists() && (m_grid.HasOption(vgoAlwaysShowEditor) || m_grid.IsActiveControl());
    }
    void TakeFocus() override
    {
        if (m_grid.focusPolicy() != Qt::NoFocus && m_grid.isEnabled() && m_grid.isVisible())
            m_grid.setFocus(Qt::OtherFocusReason);
    }
    void RedrawOldFocusCell() override { m_grid.RedrawOldFocusCell(); }
    void DrawFocusCell() override { m_grid.DrawFocusCell(); }
    std::unique_ptr<IInplaceEditor> MakeEditor(const TInplaceEditorFactory *factory) override
    {
        if (factory)
            return (*factory)(m_grid);
        return std::make_unique<TInplaceEditor>(m_grid);
    }

private:
    TCustomVorGrid &m_grid;
    TSheetObserver &m_listener;
};

} // namespace

std::unique_ptr<IKeyboardView> MakeKeyboardView(TCustomVorGrid &grid)
{
    return std::make_unique<TKeyboardView>(grid);
}

std::unique_ptr<IMouseView> MakeMouseView(TCustomVorGrid &grid)
{
    return std::make_unique<TMouseView>(grid);
}

std::unique_ptr<IEditingView> MakeEditingView(TCustomVorGrid &grid, TSheetObserver &listener)
{
    return std::make_unique<TEditingView>(grid, listener);
}

void TCustomVorGrid::InstallInteraction()
{
    setAttribute(Qt::WA_InputMethodEnabled);
    setMouseTracking(true);
    // Whole-widget focus changes: the editor follows the grid's focus.
    QObject::connect(qApp, &QApplication::focusChanged, this,
                     [this](QWidget *old, QWidget *now) { m_keyboard->FocusChanged(old, now); });
}

void TCustomVorGrid::RemoveInteraction()
{
    QObject::disconnect(qApp, &QApplication::focusChanged, this, nullptr);
    if (m_mouse)
        m_mouse->CancelSizing();
}

// --- the widget's events

bool TCustomVorGrid::TakeEditorPasteKey(QEvent *event)
{
    if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    if (!key->matches(QKeySequence::Paste) || !PasteKeyLeavesEditor())
        return false;
    if (event->type() == QEvent::ShortcutOverride) {
        event->ignore();
        return true;
    }
    event->accept();
    int paste = Qt::Key_V;
    m_keyboard->KeyDown(paste, Qt::ControlModifier);
    return true;
}

bool TCustomVorGrid::event(QEvent *event)
{
    // A key or a click may post or move a bound dataset, which may refuse
    // (a constraint of the database): the refusal is told, the edit stays,
    // and nothing is thrown through the event loop.
    try {
        // Tab and Shift+Tab move the current cell, never the focus.
        if (event->type() == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(event);
            if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
                keyPressEvent(key);
                return true;
            }
        }
        return QWidget::event(event);
    } catch (const Exception &error) {
        ShowDataError(error);
        event->accept();
        return true;
    }
}

void TCustomVorGrid::ShowDataError(const Exception &error)
{
    GridMessageBox(error.Message(), QCoreApplication::applicationName(), MB_OK | MB_ICONERROR);
}

void TCustomVorGrid::keyPressEvent(QKeyEvent *event)
{
    m_keyboard->KeyPressEvent(event);
    event->accept();
}

void TCustomVorGrid::mousePressEvent(QMouseEvent *event)
{
    m_mouse->MousePress(event, false);
    event->accept();
}

void TCustomVorGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    // A double click on a column border fits the column and ends there.
    if (!m_mouse->DblClick())
        m_mouse->MousePress(event, true);
    event->accept();
}

void TCustomVorGrid::mouseMoveEvent(QMouseEvent *event)
{
    m_mouse->MouseMove(event);
    event->accept();
}

void TCustomVorGrid::mouseReleaseEvent(QMouseEvent *event)
{
    m_mouse->MouseRelease(event);
    event->accept();
}

void TCustomVorGrid::wheelEvent(QWheelEvent *event)
{
    // An open drop-down takes the wheel: scrolling the sheet would leave
    // the list hanging over a cell that moved away.
    IInplaceEditor *editor = m_editing->OpenEditor();
    if (editor && editor->DropDownShown())
        m_scroller->Wheel(0, event->angleDelta().y(), [editor](bool down) { editor->ScrollDropDown(down); });
    else
        m_scroller->Wheel(event->angleDelta().x(), event->angleDelta().y());
    event->accept();
}

void TCustomVorGrid::inputMethodEvent(QInputMethodEvent *event)
{
    m_keyboard->InputMethod(event);
    event->accept();
}

QVariant TCustomVorGrid::inputMethodQuery(Qt::InputMethodQuery query) const
{
    switch (query) {
    case Qt::ImEnabled:
        return true;
    case Qt::ImCursorRectangle:
        return CellSpanRect(GetCurrentRow(), GetCurrentCol());
    default:
        return QWidget::inputMethodQuery(query);
    }
}

void TCustomVorGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_scroller)
        m_scroller->Resized();
}

void TCustomVorGrid::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_scroller->Shown();
}

// --- scrolling

void TCustomVorGrid::SetScrollBars(TScrollStyle value)
{
    if (value == GetScrollBars())
        return;
    m_model->SetScrollBarsQuiet(value);
    m_scroller->ScrollBarsChanged();
}

void TCustomVorGrid::ExtentChanged()
{
    // Structural changes recompute the ranges without re-deriving the view
    // half-way; the positions are then pulled back into ranges that shrank.
    const bool wasSuppressed = m_scroller->SuppressScrollSync();
    m_scroller->SetSuppressScrollSync(true);
    m_scroller->UpdateScrollBars();
    m_scroller->SetSuppressScrollSync(wasSuppressed);
    if (!m_scroller->NotShownYet()) {
        const bool pulledBack = m_scroller->ClampScrollPosition(TScrollBarKind::Horz) |
                                m_scroller->ClampScrollPosition(TScrollBarKind::Vert);
        if (pulledBack && GetUpdateCount() == 0)
            update();
    }
    m_scroller->UpdateLeftTop();
    ViewMoved();
}

void TCustomVorGrid::InvalidateRowTitleBar()
{
    if (GetGridType() == gtInvoice || m_rowTitleBarRect.isEmpty())
        return;
    InvalidateClientRect(QRect(0, 0, m_rowTitleBarRect.width(), height()));
}

void TCustomVorGrid::ViewMoved()
{
    if (m_editing)
        m_editing->RepositionEditor();
    RepositionEmbeddedObjects();
}

// --- current cell and selection

bool TCustomVorGrid::IsReadOnlyAt(int row, int col)
{
    if (IsInvalidCell(row, col))
        return true;
    if (TCellInfo *cell = GetCell(row, col))
        return IsCellReadOnly(cell);
    const TGridDataBinding &seam = m_model->DataBinding();
    bool readOnly = !HasOption(vgoEditing) || seam.IsReadOnlyDataCell(row, col) || seam.IsGroupLockedCell(row, col);
    if (OnGetReadOnly)
        OnGetReadOnly(this, row, col, readOnly);
    return readOnly;
}

bool TCustomVorGrid::IsActiveControl() const
{
    const QWidget *focus = QApplication::focusWidget();
    return focus && (focus == this || isAncestorOf(focus));
}

void TCustomVorGrid::InvalidateRectInflated(const QRect &rect, bool erase)
{
    if (!WindowExists())
        return;
    RedrawOldFocusCell();
    InvalidateClientRect(rect.adjusted(-2, -2, 2, 2), erase);
}

void TCustomVorGrid::ClearSelectedCells()
{
    if (!HasOption(vgoEditing))
        return;
    TGridRange range = m_selection.SelectedRange();
    if (range.IsEmpty()) {
        if (GetEditorMode() || !m_selection.HasValidCurrentCell())
            return;
        const TCellInfo *cell = GetCell(GetCurrentRow(), GetCurrentCol());
        if (!cell)
            return;
        int row = GetCurrentRow();
        int col = GetCurrentCol();
        if (!cell->IsShownCell() && !IsInvalidCell(cell->GetMergeMasterRow(), cell->GetMergeMasterCol())) {
            row = cell->GetMergeMasterRow();
            col = cell->GetMergeMasterCol();
        }
        range = TGridRange{row, col, row, col};
    }
    const auto clear = [&] {
        TSheetModel::TUpdateGuard bracket(*m_model, TSheetModel::TUpdateGuard::TMode::End);
        const int width = range.Right - range.Left + 1;
        TWorkProgress::TWork work(qint64(range.Bottom - range.Top + 1) * width);
        for (int row = range.Top; row <= range.Bottom; ++row) {
            for (int col = range.Left; col <= range.Right; ++col) {
                TCellInfo *cell = GetCell(row, col);
                // Every read-only rule counts: the cell's flag, data and group
                // locks, and OnGetReadOnly.
                if (!cell || IsCellReadOnly(cell))
                    continue;
                // The text setter raises OnChange and OnUpdateData when the text
                // changes; the clearing reports every cell it went over itself.
                cell->SetText(QString());
                if (OnChange)
                    OnChange(this, row, col);
            }
            work.Step(width);
        }
    };
    // Whoever follows the cells' events catches up once, after a block of
    // cells, rather than at each cell.
    if (BulkChange && (range.Top != range.Bottom || range.Left != range.Right))
        BulkChange(clear);
    else
        clear();
}

// --- row fitting and hidden lines

bool TCustomVorGrid::AutoFitRowHeight(int row)
{
    return m_rowFitting->AutoFitRowHeight(row);
}

bool TCustomVorGrid::AutoFitRowsOfColumn(int col)
{
    return m_rowFitting->AutoFitRowsOfColumn(col);
}

int TCustomVorGrid::FirstOfHiddenRunAbove(int row) const
{
    return FirstOfHiddenRunBefore(m_model->RowAxis(), row);
}

int TCustomVorGrid::FirstOfHiddenRunLeft(int col) const
{
    return FirstOfHiddenRunBefore(m_model->ColAxis(), col);
}

int TCustomVorGrid::LastOfHiddenRunBelow(int row) const
{
    return LastOfHiddenRunAfter(m_model->RowAxis(), row);
}

int TCustomVorGrid::LastOfHiddenRunRight(int col) const
{
    return LastOfHiddenRunAfter(m_model->ColAxis(), col);
}

int TCustomVorGrid::NextVisibleRow(int row) const
{
    return NextVisibleLine(m_model->RowAxis(), row);
}

int TCustomVorGrid::NextVisibleCol(int col) const
{
    return NextVisibleLine(m_model->ColAxis(), col);
}

int TCustomVorGrid::VisibleRowAtOrBefore(int row) const
{
    return VisibleLineAtOrBefore(m_model->RowAxis(), row);
}

int TCustomVorGrid::VisibleColAtOrBefore(int col) const
{
    return VisibleLineAtOrBefore(m_model->ColAxis(), col);
}

// --- the focus look
//
// Changes never paint: the focus cell's index is kept here and its
// rectangle is asked to be repainted; the cell painter draws the focus look
// on the cell GetFocusCellIndex names.

void TCustomVorGrid::RedrawOldFocusCell()
{
    const int focus = m_selection.FocusCellIndex();
    if (HasOption(vgoRowSelect) || focus == -1 || focus == GetCurrentIndex())
        return;
    const int row = IndexToRow(focus);
    const int col = IndexToCol(focus);
    if (IsInvalidCell(row, col))
        return;
    InvalidateClientRect(CellSpanRect(row, col).adjusted(-2, -2, 2, 2));
}

void TCustomVorGrid::DrawFocusCell()
{
    if (!WindowExists())
        return;
    const int focus = m_selection.FocusCellIndex();
    if (focus != -1 && focus != GetCurrentIndex()) {
        const int row = IndexToRow(focus);
        const int col = IndexToCol(focus);
        if (!IsInvalidCell(row, col))
            InvalidateClientRect(CellSpanRect(row, col).adjusted(-2, -2, 2, 2));
    }
    m_selection.SetFocusCellIndex(-1);
    const int row = GetCurrentRow();
    const int col = GetCurrentCol();
    if (row == -1 || col == -1 || HasOption(vgoRowSelect) || GetUpdateCount() > 0 || m_scroller->SuppressScrollSync() ||
        GetEditorMode() || !m_selection.IsCellEnterable(CellIndex(row, col), false))
        return;
    const QWidget *focusWidget = QApplication::focusWidget();
    if (focusWidget && focusWidget != this && isAncestorOf(focusWidget))
        return; // an editor or an embedded control has the focus
    InvalidateClientRect(CellSpanRect(row, col).adjusted(-2, -2, 2, 2));
    m_selection.SetFocusCellIndex(CellIndex(row, col));
}

// --- in-place editing

bool TCustomVorGrid::GetEditorMode() const
{
    return m_editing && m_editing->EditorMode();
}

void TCustomVorGrid::BeginEditCurrentCell()
{
    m_editing->BeginEditCurrentCell();
}

void TCustomVorGrid::BeginEdit()
{
    m_editing->BeginEdit();
}

void TCustomVorGrid::BeginEditWithKey(const QString &text)
{
    m_editing->BeginEditWithKey(text);
}

void TCustomVorGrid::ShowEditor()
{
    m_editing->ShowEditor();
}

void TCustomVorGrid::CommitEditor()
{
    m_editing->CommitEditor();
}

void TCustomVorGrid::CommitAndHideEditor()
{
    m_editing->CommitAndHideEditor();
}

void TCustomVorGrid::SetCellText(int col, int row, bool force, const QString &text)
{
    m_editing->SetCellText(col, row, force, text);
}

void TCustomVorGrid::SetMemoText(int col, int row, bool force, const QString &text)
{
    m_editing->SetMemoText(col, row, force, text);
}

bool TCustomVorGrid::IsCellReadOnly(TCellInfo *cell)
{
    return m_editing->IsCellReadOnly(cell);
}

bool TCustomVorGrid::CanShowEditor() const
{
    return m_editing->CanShowEditor();
}

QRect TCustomVorGrid::EditorRect(int col, int row) const
{
    return m_editing->EditorRect(col, row);
}

void TCustomVorGrid::EditorDisplayText(TCellInfo *cell, QString &text)
{
    m_editing->EditorDisplayText(cell, text);
}

int TCustomVorGrid::GetEditStyle(int col, int row)
{
    return m_editing->GetEditStyle(col, row);
}

IInplaceEditor *TCustomVorGrid::InplaceEditor() const
{
    return m_editing->Editor(TEditorKind::List);
}

// --- keyboard and mouse

void TCustomVorGrid::HandleKey(int &key, Qt::KeyboardModifiers shift, bool fromEnter)
{
    m_keyboard->HandleKey(key, shift, fromEnter);
}

bool TCustomVorGrid::ConfirmRowDelete()
{
    return m_keyboard->ConfirmRowDelete();
}
