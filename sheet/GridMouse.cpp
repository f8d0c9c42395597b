#include "sheet/GridMouse.h"

#include <QApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QMouseEvent>

#include "model/AxisSteps.h"
#include "model/CellRefs.h"
#include "model/UnitRoutines.h"
#include "platform/CanvasTypes.h"
#include "sheet/GridEditing.h"
#include "sheet/GridScroller.h"
#include "sheet/GridSelection.h"
#include "sheet/SizeTip.h"
#include "sheet/VorGrids.h"

namespace {

// Drag selection begins once the pointer moved this far on either axis.
constexpr int DragThreshold = 3;
// Radio items are this many pixels apart.
constexpr int RadioItemPitch = 14;
// Distance on either side of a border that still grabs it.
constexpr int BorderGrab = 2;
constexpr int DragScrollInterval = 20; // milliseconds

TGridMouse::TUrlOpener &UrlOpener()
{
    static TGridMouse::TUrlOpener opener = [](const QUrl &url) { return QDesktopServices::openUrl(url); };
    return opener;
}

Qt::KeyboardModifiers ShiftState(Qt::KeyboardModifiers modifiers)
{
    return modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
}

Qt::CursorShape ShapeOf(TCursor cursor)
{
    switch (cursor) {
    case crCrossCursor:
        return Qt::CrossCursor;
    case crHSplitCursor:
        return Qt::SplitHCursor;
    case crVSplitCursor:
        return Qt::SplitVCursor;
    case crHandPointCursor:
        return Qt::PointingHandCursor;
    case -4:
        return Qt::IBeamCursor;
    case -11:
        return Qt::WaitCursor;
    default:
        return Qt::ArrowCursor;
    }
}

// At a border where 0-pixel lines sit (pos and edge along the axis), grabbing
// past it pulls the last of them open again; before it resizes the line that
// shows. Hidden lines count as closed ones when they may be sized.
int LineAtClosedBorder(const TSheetAxis &axis, int found, int count, int pos, int edge, bool hiddenSizing)
{
    if (axis.Size(found) == 0 && pos <= edge) {
        for (int b = found - 1; b >= 0; --b)
            if (axis.IsVisible(b) && axis.Size(b) > 0)
                return b;
        return found;
    }
    if (pos <= edge)
        return found;
    const auto closed = [&](int i) {
        return (axis.IsVisible(i) && axis.Size(i) == 0) || (!axis.IsVisible(i) && hiddenSizing);
    };
    int last = found;
    int i = found + 1;
    while (i < count && closed(i))
        last = i++;
    return i >= count ? found : last;
}

} // namespace

TGridMouse::TGridMouse(TCustomVorGrid &grid) : m_grid(grid)
{
    m_dragTimer.setInterval(DragScrollInterval);
    QObject::connect(&m_dragTimer, &QTimer::timeout, &grid, [this] { DragScrollTick(); });
}

TGridMouse::~TGridMouse()
{
    // A tip parented to another window goes with the grid.
    if (m_hintPanel && m_hintPanel->parent() != &m_grid)
        delete m_hintPanel.data();
}

void TGridMouse::SetUrlOpener(TUrlOpener opener)
{
    UrlOpener() = opener ? std::move(opener) : [](const QUrl &url) { return QDesktopServices::openUrl(url); };
}

void TGridMouse::SetPointerProbe(TPointerProbe probe)
{
    m_probe = std::move(probe);
}

QPoint TGridMouse::CursorPos() const
{
    return m_probe.CursorPos ? m_probe.CursorPos() : m_grid.mapFromGlobal(QCursor::pos());
}

bool TGridMouse::LeftButtonDown() const
{
    return m_probe.LeftButtonDown ? m_probe.LeftButtonDown() : QGuiApplication::mouseButtons().testFlag(Qt::LeftButton);
}

void TGridMouse::FireMouseDown(QMouseEvent *event)
{
    if (m_grid.OnMouseDown) {
        const QPoint p = event->position().toPoint();
        m_grid.OnMouseDown(&m_grid, event->button(), ShiftState(event->modifiers()), p.x(), p.y());
    }
}

// --- press

void TGridMouse::StartDrag(int row, int col, QPoint point)
{
    m_grid.CellSelection().StartDrag(row, col);
    m_dragStartPoint = m_lastTickPoint = point;
    if (m_grid.HasOption(vgoMultiSelect))
        m_dragTimer.start();
}

void TGridMouse::MousePress(QMouseEvent *event, bool isDouble)
{
    const QPoint point = event->position().toPoint();
    const Qt::MouseButton button = event->button();
    const Qt::KeyboardModifiers shift = ShiftState(event->modifiers());
    TGridSelection &selection = m_grid.CellSelection();
    TGridEditing &editing = m_grid.Editing();
    TGridScroller &scroller = m_grid.Scroller();

    if (!isDouble) {
        m_mousePressed = true;
        m_panArmed = true;
    }
    m_leftClicked = button == Qt::LeftButton;
    m_panPressPoint = point;
    m_panScrollV = scroller.ScrollPos(TScrollBarKind::Vert);
    m_panScrollH = scroller.ScrollPos(TScrollBarKind::Horz);
    if (button == Qt::LeftButton)
        editing.RecordClickTime(qint64(event->timestamp()));

    // A press while a formula is typed puts a cell reference into it.
    bool formulaPick = false;
    if (editing.EditorMode()) {
        const TCellInfo *cell = m_grid.GetCell(selection.CurrentRow(), selection.CurrentCol());
        if (cell && cell->GetCellType() == ctRichEdit)
            m_grid.HideEditor();
        else if (cell && cell->GetText().startsWith(QLatin1Char('=')))
            formulaPick = true;
        else
            m_grid.HideEditor();
    }
    if (IInplaceEditor *open = editing.OpenEditor()) {
        QWidget *widget = open->Widget();
        if (!widget->isEnabled() && widget->isVisible() && widget->geometry().adjusted(-1, -1, 1, 1).contains(point))
            return;
    }
    if (m_grid.focusPolicy() != Qt::NoFocus) {
        m_grid.setFocus(Qt::MouseFocusReason);
        if (!m_grid.IsActiveControl())
            return;
    }
    if (button != Qt::LeftButton && selection.MouseState() == TMouseState::RangeSelected)
        return;
    selection.ClearSelectionRepaint();

    if (m_grid.HasOption(vgoMultiSelect) && button == Qt::LeftButton && shift.testFlag(Qt::ShiftModifier) &&
        !formulaPick && selection.HasValidCurrentCell()) {
        int row = -1;
        int col = -1;
        selection.CellAtPoint(point, row, col);
        if (row >= 0 && col >= 0)
            m_grid.SelectRange(selection.CurrentRow(), selection.CurrentCol(), row, col);
        return;
    }

    if (button == Qt::LeftButton && !formulaPick && StartBorderSizing(point, true))
        return;

    if (!formulaPick && selection.CurrentIndex() >= 0 && selection.HasValidCurrentCell() &&
        PtNearRect(m_grid.CellSpanRect(selection.CurrentRow(), selection.CurrentCol()), point)) {
        const TCellInfo *cell = m_grid.GetCell(selection.CurrentRow(), selection.CurrentCol());
        if (!(cell && cell->GetFixCell() && !m_grid.GetDesignMode())) {
            if (button == Qt::LeftButton && event->buttons().testFlag(Qt::LeftButton))
                StartDrag(selection.CurrentRow(), selection.CurrentCol(), point);
            m_clickedCurrent = true;
            m_clickedIndex = selection.CurrentIndex();
        }
        FireMouseDown(event);
        selection.UpdateRowSelect();
        return;
    }

    int row = -1;
    int col = -1;
    selection.CellAtPoint(point, row, col);
    if (row < 0 || col < 0) {
        FireMouseDown(event);
        return;
    }
    m_mouseDownRow = row;
    m_mouseDownCol = col;
    if (formulaPick) {
        FormulaPick(row, col);
        return;
    }
    CellPress(event, row, col);
}

bool TGridMouse::StartBorderSizing(QPoint point, bool keepDraggedHeight)
{
    TGridSelection &selection = m_grid.CellSelection();
    int line = -1;
    const bool showTip = m_grid.GetDesignMode() || m_grid.HasOption(vgoShowSizeInfo);
    if (m_grid.HasOption(vgoColSizing) && BorderAt(TAxisKind::Cols, point, line)) {
        selection.SetMouseState(TMouseState::SizingCol);
        selection.SetSizingCol(line);
        m_pressPoint = point;
        MoveSizingLine(point);
        if (showTip)
            ShowSizeTip(WidthTipText(m_grid.ColWidth(line)));
        return true;
    }
    if (!m_grid.HasOption(vgoRowSizing) || !BorderAt(TAxisKind::Rows, point, line))
        return false;
    selection.SetMouseState(TMouseState::SizingRow);
    selection.SetSizingRow(line);
    m_pressPoint = point;
    MoveSizingLine(point);
    if (showTip)
        ShowSizeTip(HeightTipText(m_grid.RowHeight(line)));
    m_autoHeightCells.clear();
    if (!keepDraggedHeight)
        return true;
    // The height dragged to must not be fitted away at once: the cell of
    // the dragged row under the pointer stops fitting until the release.
    int row = -1;
    int col = -1;
    selection.RowColAtPoint(point, row, col);
    if (col >= 0 && !m_grid.IsInvalidRow(line)) {
        TCellInfo *cell = m_grid.EnsureCell(line, col);
        if (cell && !cell->IsShownCell() && !m_grid.IsInvalidCell(cell->GetMergeMasterRow(), cell->GetMergeMasterCol()))
            cell = m_grid.EnsureCell(cell->GetMergeMasterRow(), cell->GetMergeMasterCol());
        if (cell && cell->GetAutoHeight()) {
            cell->SetAutoHeightBeforeResize(true);
            cell->SetAutoHeight(false);
            m_autoHeightCells.push_back(QPoint(cell->GetCol(), cell->GetRow()));
        }
    }
    return true;
}

void TGridMouse::EndBorderSizing(QPoint point, Qt::MouseButton button)
{
    TGridSelection &selection = m_grid.CellSelection();
    const TMouseState state = selection.MouseState();
    if (m_hintPanel)
        m_hintPanel->hide();
    if (state == TMouseState::SizingRow || state == TMouseState::SizingCol) {
        m_mousePressed = false;
        MoveSizingLine(QPoint(-1, -1));
        if (state == TMouseState::SizingRow && !m_grid.IsInvalidRow(selection.SizingRow())) {
            const int row = selection.SizingRow();
            m_grid.SetRowHeight(row, m_grid.RowHeight(row) + point.y() - m_pressPoint.y());
        } else if (state == TMouseState::SizingCol && !m_grid.IsInvalidCol(selection.SizingCol())) {
            const int col = selection.SizingCol();
            m_grid.SetColWidth(col, m_grid.ColWidth(col) + point.x() - m_pressPoint.x());
        }
    }
    // A drag selection that runs meanwhile keeps its state.
    if (state == TMouseState::DragSelecting || button != Qt::LeftButton)
        return;
    selection.ResetMouseBlock();
    m_pressPoint = QPoint(-1, -1);
    m_sizingLinePoint = QPoint(-1, -1);
    selection.SetMouseState(TMouseState::Idle);
}

void TGridMouse::FormulaPick(int row, int col)
{
    TGridSelection &selection = m_grid.CellSelection();
    const TCellInfo *current = m_grid.GetCell(selection.CurrentRow(), selection.CurrentCol());
    if (!current || (current->GetCellType() != ctEdit && current->GetCellType() != ctMemo))
        return;
    IInplaceEditor *editor = m_grid.Editing().OpenEditor();
    if (!editor)
        return;
    editor->InsertReference(CellName(row, col));
    if (editor->Widget()->isVisible())
        editor->Widget()->setFocus(Qt::MouseFocusReason);
}

bool TGridMouse::ReadOnlyWithoutObject(int row, int col)
{
    const TVorColumn *column = m_grid.GetColumn(col);
    const TGridDataBinding &seam = m_grid.Model().DataBinding();
    bool readOnly =
        (column && column->GetReadOnly()) || seam.IsReadOnlyDataCell(row, col) || seam.IsGroupLockedCell(row, col);
    if (m_grid.OnGetReadOnly)
        m_grid.OnGetReadOnly(&m_grid, row, col, readOnly);
    return readOnly;
}

int TGridMouse::RadioItemAt(const TCellInfo *cell, int y) const
{
    const QRect span = m_grid.CellSpanRect(cell->GetRow(), cell->GetCol());
    // The margins are stored as unsigned 16-bit values.
    const int top = span.top() + quint16(cell->GetGraphicTMargin());
    const int bottom = BottomEdge(span) - quint16(cell->GetGraphicBMargin());
    if (y < top || y >= bottom)
        return -1;
    return (y - top) / RadioItemPitch;
}

// The cell's setters raise OnChange and OnUpdateData.
void TGridMouse::ToggleCheck(TCellInfo *cell)
{
    cell->SetChecked(!cell->GetChecked());
}

void TGridMouse::ChooseRadioItem(TCellInfo *cell, int y)
{
    const int item = RadioItemAt(cell, y);
    if (item >= 0 && item != cell->GetItemIndex())
        cell->SetItemIndex(item);
}

void TGridMouse::CellPress(QMouseEvent *event, int row, int col)
{
    const TSheetSelection::TChange change(m_grid.SelectionModel());
    TGridSelection &selection = m_grid.CellSelection();
    const QPoint point = event->position().toPoint();
    const Qt::MouseButton button = event->button();
    const bool ctrl = ShiftState(event->modifiers()).testFlag(Qt::ControlModifier);
    TCellInfo *cell = m_grid.GetCell(row, col);
    const int index = m_grid.CellIndex(row, col);

    if (cell && cell->GetFixCell() && !m_grid.GetDesignMode()) {
        FireMouseDown(event);
        selection.UpdateRowSelect();
        return;
    }
    if (button == Qt::LeftButton && event->buttons().testFlag(Qt::LeftButton))
        StartDrag(row, col, point);
    m_clickedCurrent = false;
    if (row == selection.CurrentRow() && col == selection.CurrentCol()) {
        m_clickedCurrent = true;
        m_clickedIndex = index;
        FireMouseDown(event);
        return;
    }
    if (selection.HasValidCurrentCell() && m_grid.OnLeaveCell)
        m_grid.OnLeaveCell(&m_grid, selection.CurrentRow(), selection.CurrentCol());
    if (!selection.AskBeforeEnter(row, col)) {
        selection.UpdateRowSelect();
        return;
    }
    if (row != selection.CurrentRow())
        m_grid.Model().DataMutation().MoveToRecordOfRow(row, col, false);
    if (selection.CurrentIndex() >= 0)
        m_grid.RedrawOldFocusCell();
    selection.SetCurrentIndex(index);
    selection.UpdateRowSelect();
    selection.NormalizeCurrentCell(true);

    const bool readOnly = cell ? m_grid.IsCellReadOnly(cell) : ReadOnlyWithoutObject(row, col);
    if (!m_grid.HasOption(vgoAlwaysShowEditor) || button != Qt::LeftButton || readOnly) {
        m_grid.DrawFocusCell();
    } else {
        const TCellType columnType = m_grid.DefaultCellType(row, col);
        if (!cell && m_grid.HasOption(vgoEditing) &&
            (columnType == ctCheckBox || columnType == ctRadioButton || (columnType == ctHyperLink && ctrl)))
            cell = m_grid.EnsureCell(row, col);
        if (cell) {
            switch (cell->GetCellType()) {
            case ctCheckBox:
                ToggleCheck(cell);
                break;
            case ctRadioButton:
                ChooseRadioItem(cell, point.y());
                break;
            case ctHyperLink:
                if (ctrl) {
                    m_grid.RedrawOldFocusCell();
                    m_grid.BeginEdit();
                }
                break;
            default:
                m_grid.RedrawOldFocusCell();
                m_grid.BeginEdit();
                break;
            }
        } else if (m_grid.HasOption(vgoEditing) && columnType != ctCheckBox && columnType != ctRadioButton &&
                   columnType != ctHyperLink && columnType <= ctMemo) {
            m_grid.RedrawOldFocusCell();
            m_grid.BeginEdit();
        }
    }
    if (selection.HasValidCurrentCell()) {
        selection.FireAfterEnterOnly();
        selection.CurrentCellSettled();
    }
    // The editor now under the pointer would take the release (and its
    // click) from the grid: the click comes at once, and only once.
    if (m_grid.HasOption(vgoAlwaysShowEditor)) {
        m_leftClicked = false;
        Click();
    }
    FireMouseDown(event);
}

// --- move

QLine TGridMouse::SizingLineAt(QPoint point) const
{
    const TMouseState state = m_grid.CellSelection().MouseState();
    if (state == TMouseState::SizingCol) {
        const int top = m_grid.GetTopMargin() + m_grid.GetOriginY();
        const int bottom =
            m_grid.GetPageHeight() + m_grid.GetOriginY() - m_grid.ShadowWidth() - m_grid.GetBottomMargin();
        return QLine(point.x(), top, point.x(), bottom);
    }
    const int left = m_grid.GetLeftMargin() + m_grid.GetOriginX();
    const int right = m_grid.GetPageWidth() + m_grid.GetOriginX() - m_grid.ShadowWidth() - m_grid.GetRightMargin();
    return QLine(left, point.y(), right, point.y());
}

bool TGridMouse::SizingLine(QLine &line) const
{
    const TMouseState state = m_grid.CellSelection().MouseState();
    if ((state != TMouseState::SizingRow && state != TMouseState::SizingCol) || m_sizingLinePoint == QPoint(-1, -1))
        return false;
    line = SizingLineAt(m_sizingLinePoint);
    return true;
}

void TGridMouse::MoveSizingLine(QPoint to)
{
    const auto damage = [&](const QLine &line) {
        m_grid.InvalidateClientRect(QRect(line.p1(), line.p2()).normalized().adjusted(-1, -1, 1, 1));
    };
    QLine line;
    if (SizingLine(line))
        damage(line);
    m_sizingLinePoint = to;
    if (to != QPoint(-1, -1) && SizingLine(line))
        damage(line);
}

void TGridMouse::MouseMove(QMouseEvent *event)
{
    const QPoint point = event->position().toPoint();
    TGridSelection &selection = m_grid.CellSelection();
    const TMouseState state = selection.MouseState();
    if (state == TMouseState::SizingRow) {
        MoveSizingLine(point);
        EnsureHintPanel()->SetText(
            HeightTipText(point.y() + m_grid.RowHeight(selection.SizingRow()) - m_pressPoint.y()));
    } else if (state == TMouseState::SizingCol) {
        MoveSizingLine(point);
        EnsureHintPanel()->SetText(WidthTipText(point.x() + m_grid.ColWidth(selection.SizingCol()) - m_pressPoint.x()));
    } else if (m_panArmed && event->buttons().testFlag(Qt::LeftButton) && !m_grid.GetEditorMode() &&
               !m_grid.HasOption(vgoMultiSelect)) {
        // Without multi-selection a drag pans the sheet with the pointer.
        TGridScroller &scroller = m_grid.Scroller();
        scroller.SetScrollPosition(m_panPressPoint.y() + m_panScrollV - point.y(), TScrollBarKind::Vert);
        scroller.Scroll(TScrollBarKind::Vert, TScrollCode::Resync);
        scroller.SetScrollPosition(m_panPressPoint.x() + m_panScrollH - point.x(), TScrollBarKind::Horz);
        scroller.Scroll(TScrollBarKind::Horz, TScrollCode::Resync);
    }
    UpdateCursor(point);
    if (m_grid.OnMouseMove) {
        m_grid.OnMouseMove(&m_grid, Qt::NoButton, ShiftState(event->modifiers()), point.x(), point.y());
    }
}

// --- release

void TGridMouse::RestoreAutoHeight(bool applied, int height)
{
    for (const QPoint &position : m_autoHeightCells) {
        TCellInfo *cell = m_grid.GetCell(position.y(), position.x());
        if (!cell || !cell->GetAutoHeightBeforeResize())
            continue;
        cell->SetAutoHeightBeforeResize(false);
        cell->SetAutoHeight(true);
        if (applied)
            cell->SetMinAutoHeight(height);
    }
    m_autoHeightCells.clear();
}

void TGridMouse::MouseRelease(QMouseEvent *event)
{
    const QPoint point = event->position().toPoint();
    const Qt::MouseButton button = event->button();
    const bool ctrl = ShiftState(event->modifiers()).testFlag(Qt::ControlModifier);
    TGridSelection &selection = m_grid.CellSelection();

    // The click comes before the release, as the platform raises them.
    if (button == Qt::LeftButton && m_leftClicked && m_grid.rect().contains(point)) {
        m_leftClicked = false;
        Click();
    }

    m_mousePressed = false;
    if (m_hintPanel)
        m_hintPanel->hide();
    m_panArmed = false;

    const TMouseState state = selection.MouseState();
    if (state == TMouseState::SizingRow && !m_grid.IsInvalidRow(selection.SizingRow())) {
        const int row = selection.SizingRow();
        MoveSizingLine(QPoint(-1, -1));
        m_grid.SetRowHeight(row, point.y() + m_grid.RowHeight(row) - m_pressPoint.y());
        RestoreAutoHeight(true, m_grid.RowHeight(row));
        selection.UpdateRowSelect();
    } else if (state == TMouseState::SizingCol && !m_grid.IsInvalidCol(selection.SizingCol())) {
        const int col = selection.SizingCol();
        MoveSizingLine(QPoint(-1, -1));
        m_grid.SetColWidth(col, point.x() + m_grid.ColWidth(col) - m_pressPoint.x());
        selection.UpdateRowSelect();
    }

    if (state == TMouseState::DragSelecting || state == TMouseState::RangeSelected) {
        m_dragTimer.stop();
        const int anchorRow = selection.DragAnchorRow();
        const int anchorCol = selection.DragAnchorCol();
        if (!m_grid.IsInvalidCell(anchorRow, anchorCol)) {
            if (PtNearRect(m_grid.CellSpanRect(anchorRow, anchorCol), point)) {
                selection.SetMouseState(TMouseState::Idle);
                selection.ForgetDrag();
            } else {
                selection.SetMouseState(TMouseState::RangeSelected);
            }
        }
    } else if (button == Qt::LeftButton) {
        RestoreAutoHeight(false, 0);
        selection.ResetMouseBlock();
        m_pressPoint = QPoint(-1, -1);
        m_sizingLinePoint = QPoint(-1, -1);
        selection.SetMouseState(TMouseState::Idle);
    }

    // A press that was not on the current cell: a link opens on its release.
    if (m_clickedIndex < 0 && !m_grid.IsInvalidCell(m_mouseDownRow, m_mouseDownCol) && button == Qt::LeftButton &&
        PtNearRect(m_grid.CellSpanRect(m_mouseDownRow, m_mouseDownCol), point)) {
        const TCellInfo *cell = m_grid.GetCell(m_mouseDownRow, m_mouseDownCol);
        const bool link = cell ? cell->GetCellType() == ctHyperLink
                               : m_grid.DefaultCellType(m_mouseDownRow, m_mouseDownCol) == ctHyperLink;
        if (link && !ctrl)
            OpenLink(m_mouseDownRow, m_mouseDownCol);
    }

    // A press on the current cell: the release on it edits, toggles or opens.
    if (m_clickedIndex >= 0) {
        int row = m_grid.IndexToRow(m_clickedIndex);
        int col = m_grid.IndexToCol(m_clickedIndex);
        if (const TCellInfo *covered = m_grid.GetCell(row, col);
            covered && !covered->IsShownCell() &&
            !m_grid.IsInvalidCell(covered->GetMergeMasterRow(), covered->GetMergeMasterCol())) {
            row = covered->GetMergeMasterRow();
            col = covered->GetMergeMasterCol();
        }
        if (!m_grid.IsInvalidCell(row, col) && PtNearRect(m_grid.CellSpanRect(row, col), point) && m_clickedCurrent) {
            m_clickedCurrent = false;
            if (button == Qt::LeftButton) {
                m_grid.RedrawOldFocusCell();
                TCellInfo *cell = m_grid.GetCell(row, col);
                // The same read-only rule as every edit: vgoEditing off, a
                // read-only cell or OnGetReadOnly keep a mark as it is.
                const bool readOnly = cell ? m_grid.IsCellReadOnly(cell) : m_grid.IsReadOnlyAt(row, col);
                const TCellType columnType = m_grid.DefaultCellType(row, col);
                if (!cell && !readOnly && m_grid.HasOption(vgoEditing) &&
                    (columnType == ctCheckBox || columnType == ctRadioButton || (columnType == ctHyperLink && ctrl)))
                    cell = m_grid.EnsureCell(row, col);
                const TCellType type = cell ? cell->GetCellType() : columnType;
                if (cell && type == ctCheckBox) {
                    if (!readOnly)
                        ToggleCheck(cell);
                } else if (cell && type == ctRadioButton) {
                    if (!readOnly && RadioItemAt(cell, point.y()) >= 0) {
                        m_grid.DrawFocusCell();
                        ChooseRadioItem(cell, point.y());
                    }
                } else if (cell && type == ctHyperLink) {
                    if (!readOnly && ctrl)
                        m_grid.BeginEdit();
                    else if (!ctrl)
                        OpenLink(row, col);
                } else if (!cell && !readOnly && m_grid.HasOption(vgoEditing) && type != ctCheckBox &&
                           type != ctRadioButton && type != ctHyperLink && type <= ctMemo) {
                    m_grid.BeginEdit();
                } else if (cell && !readOnly) {
                    m_grid.BeginEdit();
                } else if (cell) {
                    m_grid.Model().InvalidateCellSpan(row, col);
                    m_grid.DrawFocusCell();
                } else if (type == ctHyperLink && !ctrl) {
                    OpenLink(row, col);
                    m_grid.DrawFocusCell();
                }
            }
        }
        m_clickedIndex = -1;
    }

    m_mouseDownRow = m_mouseDownCol = -1;
    if (m_grid.OnMouseUp)
        m_grid.OnMouseUp(&m_grid, button, ShiftState(event->modifiers()), point.x(), point.y());
}

void TGridMouse::Click()
{
    if (m_grid.OnClick)
        m_grid.OnClick(&m_grid);
}

bool TGridMouse::IsSecondPressOfOpeningClick(qint64 &clickTime, qint64 pressTime)
{
    const qint64 since = pressTime - clickTime;
    const bool second = clickTime != 0 && since >= 0 && since < QApplication::doubleClickInterval();
    clickTime = 0;
    return second;
}

bool TGridMouse::DblClick()
{
    if (m_grid.OnDblClick)
        m_grid.OnDblClick(&m_grid);
    int col = -1;
    if (m_grid.HasOption(vgoColSizing) && BorderAt(TAxisKind::Cols, CursorPos(), col)) {
        if (TVorColumn *column = m_grid.GetColumn(col))
            column->BestFitWidth();
        return true;
    }
    return false;
}

// --- hyperlinks

bool TGridMouse::IsOpenableUrl(const QUrl &url)
{
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("mailto"))
        return !url.path().isEmpty();
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

void TGridMouse::OpenLink(int row, int col)
{
    const TCellInfo *cell = m_grid.GetCell(row, col);
    QString text = cell ? cell->GetText() : QString();
    if (m_grid.OnGetText)
        m_grid.OnGetText(&m_grid, row, col, text);
    text = text.trimmed();
    if (text.isEmpty())
        return;
    // Only web and mail links open; nothing is ever run.
    const QUrl url(text, QUrl::StrictMode);
    if (!IsOpenableUrl(url))
        return;
    UrlOpener()(url);
}

// --- the size tip

THintPanel *TGridMouse::HintPanel() const
{
    return m_hintPanel;
}

THintPanel *TGridMouse::EnsureHintPanel()
{
    if (!m_hintPanel) {
        // Over the whole window, so the tip may reach above the sheet.
        QWidget *parent = m_grid.window() ? m_grid.window() : &m_grid;
        m_hintPanel = new THintPanel(parent);
    }
    return m_hintPanel;
}

void TGridMouse::ShowSizeTip(const QString &text)
{
    THintPanel *tip = EnsureHintPanel();
    tip->SetText(text);
    QWidget *parent = tip->parentWidget();
    QPoint at = parent == &m_grid ? m_pressPoint : m_grid.mapTo(parent, m_pressPoint);
    at.ry() -= tip->height() + 10;
    tip->ShowAt(QString(), at);
}

QString TGridMouse::WidthTipText(int pixels) const
{
    const QString label = QStringLiteral("宽度: ");
    switch (m_grid.GetUnitType()) {
    case utMillimeter:
        return QString::asprintf("%s%.2f %s (%d %s)", qUtf8Printable(label), m_grid.PixelsToMMX(pixels), "毫米", pixels,
                                 "像素");
    case utInch:
        return QString::asprintf("%s%.2f %s (%d %s)", qUtf8Printable(label), m_grid.PixelsToInchX(pixels), "英寸",
                                 pixels, "像素");
    default:
        return QString::asprintf("%s%d %s", qUtf8Printable(label), pixels, "像素");
    }
}

QString TGridMouse::HeightTipText(int pixels) const
{
    // Heights convert with the horizontal resolution too, as widths do.
    const QString label = QStringLiteral("高度: ");
    switch (m_grid.GetUnitType()) {
    case utMillimeter:
        return QString::asprintf("%s%.2f %s (%d %s)", qUtf8Printable(label), m_grid.PixelsToMMX(pixels), "毫米", pixels,
                                 "像素");
    case utInch:
        return QString::asprintf("%s%.2f %s (%d %s)", qUtf8Printable(label), m_grid.PixelsToInchX(pixels), "英寸",
                                 pixels, "像素");
    default:
        return QString::asprintf("%s%d %s", qUtf8Printable(label), pixels, "像素");
    }
}

void TGridMouse::CancelSizing()
{
    TGridSelection &selection = m_grid.CellSelection();
    const TMouseState state = selection.MouseState();
    if (state == TMouseState::SizingRow || state == TMouseState::SizingCol) {
        MoveSizingLine(QPoint(-1, -1));
        RestoreAutoHeight(false, 0);
        selection.ResetMouseBlock();
        m_pressPoint = QPoint(-1, -1);
        m_sizingLinePoint = QPoint(-1, -1);
        if (m_hintPanel)
            m_hintPanel->hide();
        m_grid.setCursor(ShapeOf(crCrossCursor));
    }
    selection.SetMouseState(TMouseState::Idle);
}

// --- borders

bool TGridMouse::BorderAt(TAxisKind axis, QPoint point, int &line)
{
    // Said for columns; rows are the same across: a row's bottom border, the
    // row-title bar, y for x.
    const bool cols = axis == TAxisKind::Cols;
    line = -1;
    const int count = cols ? m_grid.GetCols() : m_grid.GetRows();
    if (m_grid.GetCols() <= 0 || m_grid.GetRows() <= 0)
        return false;
    const TGridType type = m_grid.GetGridType();
    int ox = 0;
    int oy = 0;
    if (type == gtInvoice) {
        ox = m_grid.GetOriginX();
        oy = m_grid.GetOriginY();
    } else {
        if (m_grid.GetTitleHeight() < 1)
            oy = m_grid.GetOriginY();
        if (m_grid.GetTitleWidth() < 1)
            ox = m_grid.GetOriginX();
    }
    const TSheetAxis &along = cols ? m_grid.Model().ColAxis() : m_grid.Model().RowAxis();
    const TSheetAxis &across = cols ? m_grid.Model().RowAxis() : m_grid.Model().ColAxis();

    // The borders are grabbed in the title bar, or without one in the band
    // of the line ResizeColOnRow (ResizeRowOnCol) names.
    const int title = cols ? m_grid.GetTitleHeight() : m_grid.GetTitleWidth();
    const int bandLine =
        type == gtInvoice || title <= 0 ? (cols ? m_grid.GetResizeColOnRow() : m_grid.GetResizeRowOnCol()) : 0;
    const auto acrossEnd = [&](int l) { return cols ? m_grid.RowBottom(l) : m_grid.ColRight(l); };
    const int bandStart = acrossEnd(bandLine - 1) + (cols ? m_grid.GetTopMargin() + oy : m_grid.GetLeftMargin() + ox);
    const int bandEnd =
        acrossEnd(NextVisibleLine(across, bandLine)) + (cols ? m_grid.GetTopMargin() + oy : m_grid.GetLeftMargin() + ox);
    QRect band = cols ? MakeRect(m_grid.GetLeftMargin() + ox, bandStart, m_grid.ClientWidth(), bandEnd)
                      : MakeRect(bandStart, m_grid.GetTopMargin() + oy, bandEnd, m_grid.ClientHeight());
    if (type != gtInvoice && title > 0)
        cols ? band.setBottom(title - 1) : band.setRight(title - 1);
    QRect near = band.adjusted(-1, -1, 1, 1);
    if (cols && band.height() <= 0)
        near.adjust(0, -1, 0, 1);
    if (!cols && band.width() <= 0)
        near.adjust(-1, 0, 1, 0);
    if (!near.contains(point))
        return false;

    const int pos = cols ? point.x() : point.y();
    const bool hiddenSizing = m_grid.HasOption(vgoHiddenSizing);
    // A hidden line's border opens it again with vgoHiddenSizing; a grouped
    // sheet's rows are shown and hidden by their groups alone.
    const bool mayOpenHidden = hiddenSizing && (cols || !m_grid.GetGrouped());
    const bool frozen = cols ? m_grid.HasFrozenCols() : m_grid.HasFrozenRows();
    const int fixed = cols ? m_grid.GetFixColCount() : m_grid.GetFixRowCount();
    const TGridScroller &scroller = m_grid.Scroller();
    const auto bounds = [&](int l) { return cols ? scroller.CellBounds(0, l, true) : scroller.CellBounds(l, 0, true); };
    const auto endEdge = [&](int l) { return cols ? RightEdge(bounds(l)) : BottomEdge(bounds(l)); };
    const auto startEdge = [&](int l) { return cols ? bounds(l).left() : bounds(l).top(); };
    const auto near2 = [&](int border) { return qAbs(pos - border) <= BorderGrab; };
    // -1: no hit here, go on; -2: no hit at all.
    const auto test = [&](int s) -> int {
        const bool last = (frozen && s + 1 == fixed) || s == count - 1;
        const int border = last ? endEdge(s) : startEdge(s + 1);
        if (!near2(border))
            return -1;
        int hit = s;
        if (!along.IsVisible(s) && !mayOpenHidden) {
            hit = VisibleLineAtOrBefore(along, s);
            if (hit == s)
                return -2;
        }
        // Left of an inner column border where 0-pixel columns sit, the
        // grab belongs to the last shown column before them.
        if (cols && !last && along.Size(hit) == 0 && pos <= border) {
            for (int b = hit - 1; b >= 0; --b) {
                if (along.IsVisible(b))
                    return b;
            }
        }
        return hit;
    };
    int found = -1;
    if (frozen) {
        const int lastFrozen = cols ? scroller.FrozenRightCol() : scroller.FrozenBottomRow();
        const int firstFrozen = cols ? scroller.FrozenLeftCol() : scroller.FrozenTopRow();
        const int from = qMin(LastOfHiddenRunAfter(along, lastFrozen), count - 1);
        for (int s = from; s >= qMax(0, firstFrozen - 1) && found == -1; --s)
            found = test(s);
    }
    if (found == -1) {
        const int lastShown = cols ? scroller.RightCol() : scroller.BottomRow();
        const int firstShown = cols ? m_grid.GetLeftCol() : m_grid.GetTopRow();
        const int from = qMin(lastShown + 1, count - 1);
        for (int s = from; s >= qMax(0, firstShown - 1) && found == -1; --s)
            found = test(s);
    }
    if (found < 0)
        return false;

    // At a border where 0-pixel lines sit, grabbing after it pulls the last
    // of them open again; before it resizes the line that shows.
    const int edge = endEdge(found);
    if (near2(edge))
        found = LineAtClosedBorder(along, found, count, pos, edge, hiddenSizing);
    bool canChange = true;
    const TSizeChangeEvent &before = cols ? m_grid.OnBeforeColumnWidthChange : m_grid.OnBeforeRowHeightChange;
    if (before)
        before(&m_grid, found, canChange);
    if (!canChange)
        return false;
    line = found;
    return true;
}

// --- the drag-scroll timer

void TGridMouse::DragScrollTick()
{
    if (m_dragScrollBusy || !m_grid.hasFocus())
        return;
    const QPoint point = CursorPos();
    if (m_dragStartPoint != QPoint(-1, -1) && qAbs(point.x() - m_dragStartPoint.x()) < DragThreshold &&
        qAbs(point.y() - m_dragStartPoint.y()) < DragThreshold)
        return;
    m_dragScrollBusy = true;
    struct TDone
    {
        bool &Flag;
        ~TDone() { Flag = false; }
    } done{m_dragScrollBusy};
    m_dragStartPoint = QPoint(-1, -1);

    TGridSelection &selection = m_grid.CellSelection();
    const TMouseState state = selection.MouseState();
    if ((state != TMouseState::DragSelecting && state != TMouseState::RangeSelected) || !LeftButtonDown()) {
        m_dragTimer.stop();
        return;
    }
    int row = -1;
    int col = -1;
    TCellInfo *cell = selection.CellAtPoint(point, row, col);
    if (row < 0 || col < 0)
        return;
    // Moving out of the frozen lines while the rest is scrolled brings the
    // first scrolling line back first.
    if (m_grid.HasFrozenRows() && point.y() > m_lastTickPoint.y() &&
        m_lastTickPoint.y() <= BottomEdge(m_grid.CellRect(m_grid.GetFixRowCount() - 1, 0)) &&
        m_grid.GetFixRowCount() < m_grid.GetTopRow()) {
        m_grid.ScrollCellIntoView(m_grid.GetFixRowCount(), 0);
        return;
    }
    if (m_grid.HasFrozenCols() && point.x() > m_lastTickPoint.x() &&
        m_lastTickPoint.x() <= RightEdge(m_grid.CellRect(0, m_grid.GetFixColCount() - 1)) &&
        m_grid.GetFixColCount() < m_grid.GetLeftCol()) {
        m_grid.ScrollCellIntoView(0, m_grid.GetFixColCount());
        return;
    }
    if (cell && cell->GetFixCell() && !m_grid.GetDesignMode())
        return;
    if (row != selection.DragCellRow() || col != selection.DragCellCol()) {
        selection.SetDragCell(row, col);
        m_grid.DragSelectTo(cell, row, col);
        if (m_grid.GetGridType() != gtInvoice) {
            m_grid.InvalidateRowTitleBar();
            m_grid.InvalidateColumnTitleBar();
        }
    }

    TGridScroller &scroller = m_grid.Scroller();
    const QRect r = m_grid.CellRect(row, col);
    const int h = scroller.ScrollPos(TScrollBarKind::Horz);
    const int v = scroller.ScrollPos(TScrollBarKind::Vert);
    const int leftCol = m_grid.GetLeftCol();
    const int topRow = m_grid.GetTopRow();
    if (r.left() < m_grid.ScrollAreaLeft() && h > 0)
        scroller.SetScrollPosition(h + r.left() - m_grid.ScrollAreaLeft() - m_grid.ColWidth(leftCol),
                                   TScrollBarKind::Horz);
    if (r.top() < m_grid.ScrollAreaTop() && v > 0)
        scroller.SetScrollPosition(v + r.top() - m_grid.ScrollAreaTop() - m_grid.RowHeight(topRow),
                                   TScrollBarKind::Vert);
    if (RightEdge(r) > m_grid.ClientWidth() && r.left() > m_grid.GetLeftSpace())
        scroller.SetScrollPosition(RightEdge(r) + m_grid.ColWidth(leftCol) + h - m_grid.ClientWidth(),
                                   TScrollBarKind::Horz);
    if (BottomEdge(r) > m_grid.ClientHeight() && r.top() > m_grid.GetTopSpace())
        scroller.SetScrollPosition(BottomEdge(r) + m_grid.RowHeight(topRow) + v - m_grid.ClientHeight(),
                                   TScrollBarKind::Vert);
    m_lastTickPoint = point;
    if (scroller.ScrollPos(TScrollBarKind::Horz) != h)
        scroller.Scroll(TScrollBarKind::Horz, TScrollCode::Resync);
    if (scroller.ScrollPos(TScrollBarKind::Vert) != v)
        scroller.Scroll(TScrollBarKind::Vert, TScrollCode::Resync);
}

// --- the cursor

void TGridMouse::UpdateCursor(QPoint point)
{
    TGridSelection &selection = m_grid.CellSelection();
    const TMouseState state = selection.MouseState();
    TCursor cursor = crDefault;
    if (state == TMouseState::SizingRow) {
        cursor = crVSplitCursor;
    } else if (state == TMouseState::SizingCol) {
        cursor = crHSplitCursor;
    } else if (state == TMouseState::Idle || state == TMouseState::RangeSelected) {
        int line = -1;
        if (m_grid.HasOption(vgoColSizing) && BorderAt(TAxisKind::Cols, point, line)) {
            cursor = crHSplitCursor;
        } else if (m_grid.HasOption(vgoRowSizing) && BorderAt(TAxisKind::Rows, point, line)) {
            cursor = crVSplitCursor;
        } else {
            int row = -1;
            int col = -1;
            const TCellInfo *cell = selection.CellAtPointExact(point, row, col);
            m_grid.UpdateCellHint(point, row, col, cell);
            if (row != -1 && col != -1) {
                const QRect rect = m_grid.CellSpanRect(row, col);
                if (cell)
                    cursor = cell->GetCellType() == ctHyperLink ? TCursor(crHandPointCursor) : cell->GetCursor();
                else
                    cursor = m_grid.DefaultCellType(row, col) == ctHyperLink ? TCursor(crHandPointCursor) : crDefault;
                if (m_grid.OnSetCursor)
                    m_grid.OnSetCursor(&m_grid, row, col, rect, point.x(), point.y(), cursor);
                if (m_grid.OnGetCellData) {
                    TCellData &data = m_grid.GetPaintCellData();
                    data.Clear();
                    m_grid.OnGetCellData(&m_grid, row, col, data);
                    if (data.IsAssigned(cdCursor))
                        cursor = data.Cursor;
                }
            }
        }
    }
    m_grid.setCursor(ShapeOf(cursor));
}
