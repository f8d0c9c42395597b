/*
 * Turns mouse events on the grid into cell entry, range selection, border sizing, panning, edits,
 * mark toggles and link opening. MousePress decides what a press begins and leaves the press
 * point, scroll positions and pressed cell in members; MouseMove follows them, and MouseRelease
 * finishes the action and resets them. The mouse state kept by TGridSelection is shared by all
 * three: it tells a sizing drag from a selection drag and picks the cursor. BorderAt is the one
 * hit test for borders, used by presses, double clicks and the cursor. Drag selection runs from a
 * timer rather than from move events, so it goes on scrolling while the pointer rests.
 */
#include "sheet/GridMouse.h"

#include <QApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QMouseEvent>
#include <QWidget>

#include "model/AxisSteps.h"
#include "model/CellRefs.h"
#include "model/SheetModel.h"
#include "model/UnitRoutines.h"
#include "platform/canvas/Canvas.h"
#include "platform/canvas/CanvasTypes.h"
#include "render/CellMarks.h"
#include "sheet/GridEditing.h"
#include "sheet/GridScroller.h"
#include "sheet/GridSelection.h"
#include "sheet/SizeTip.h"

namespace {

// Drag selection begins once the pointer moved this far on either axis.
constexpr int DragThreshold = 3;
// Distance on either side of a border that still grabs it.
constexpr int BorderGrab = 2;
// The same tick extends the selection and scrolls, so this also sets how fast a held drag scrolls:
// at most 50 steps a second.
constexpr int DragScrollInterval = 20; // milliseconds
// The group box of a header's title: from 4 to 13 pixels right of and below
// the title's top-left corner (right and bottom exclusive), where the
// header's glyph shows.
constexpr int GroupBoxStart = 4;
constexpr int GroupBoxEnd = 13;
// TRowInfo::Kind of a group header row.
constexpr qint32 GroupHeaderRowKind = 1;

// The opener is one function-local static, shared by all grids of the process and returned by
// reference so that SetUrlOpener can replace it.
TGridMouse::TUrlOpener &UrlOpener()
{
    static TGridMouse::TUrlOpener opener = [](const QUrl &url) { return QDesktopServices::openUrl(url); };
    return opener;
}

// Keeps the four modifier keys and drops Qt's other bits, such as KeypadModifier, which would
// upset a handler that compares shift states exactly.
Qt::KeyboardModifiers ShiftState(Qt::KeyboardModifiers modifiers)
{
    return modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
}

// A cursor number without a case here shows as the arrow.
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
        // No line before it shows, so the closed line itself is sized.
        return found;
    }
    if (pos <= edge)
        return found;
    // A hidden line joins the run only with hiddenSizing; without it a hidden line ends the walk
    // below.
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

// The view must not be null. The widget is the context of the connection, so Qt drops the
// connection when the widget is destroyed. The timer starts later, in StartDrag.
TGridMouse::TGridMouse(std::unique_ptr<IMouseView> view) : m_view(std::move(view))
{
    m_dragTimer.setInterval(DragScrollInterval);
    QObject::connect(&m_dragTimer, &QTimer::timeout, &m_view->Widget(), [this] { DragScrollTick(); });
}

// A tip that is a child of the grid widget is left to Qt's parent-child deletion. The view's
// widget must still be alive here, as the parent is compared with it.
TGridMouse::~TGridMouse()
{
    // A tip parented to another window goes with the grid.
    if (m_hintPanel && m_hintPanel->parent() != &m_view->Widget())
        delete m_hintPanel.data();
}

// An empty function puts the desktop's own opener back.
void TGridMouse::SetUrlOpener(TUrlOpener opener)
{
    UrlOpener() = opener ? std::move(opener) : [](const QUrl &url) { return QDesktopServices::openUrl(url); };
}

// Either function of the probe may be empty; CursorPos and LeftButtonDown then ask Qt. They serve
// the timer tick and the double click, which get no event to read the pointer from.
void TGridMouse::SetPointerProbe(TPointerProbe probe)
{
    m_probe = std::move(probe);
}

// The result is in grid widget coordinates, and a probe has to answer in them too, since BorderAt
// and CellAtPoint take the point as it is.
QPoint TGridMouse::CursorPos() const
{
    return m_probe.CursorPos ? m_probe.CursorPos() : m_view->Widget().mapFromGlobal(QCursor::pos());
}

bool TGridMouse::LeftButtonDown() const
{
    return m_probe.LeftButtonDown ? m_probe.LeftButtonDown() : QGuiApplication::mouseButtons().testFlag(Qt::LeftButton);
}

void TGridMouse::FireMouseDown(QMouseEvent *event)
{
    m_view->FireMouse(TMouseAct::Down, event->button(), ShiftState(event->modifiers()), event->position().toPoint());
}

// --- press

void TGridMouse::StartDrag(int row, int col, QPoint point)
{
    m_view->CellSelection().StartDrag(row, col);
    // The start point holds the drag back until DragThreshold is passed; the last tick point later
    // tells whether the pointer is leaving the frozen lines.
    m_dragStartPoint = m_lastTickPoint = point;
    // Without multi-selection no tick runs, and MouseMove pans the sheet instead.
    if (Sheet().HasOption(vgoMultiSelect))
        m_dragTimer.start();
}

// The steps are tried in order, and the first that takes the press returns: open editor, focus,
// Shift range, border, current cell, other cell. The second press of a double click takes the same
// path but arms neither a click nor a pan.
void TGridMouse::MousePress(QMouseEvent *event, bool isDouble)
{
    const QPoint point = event->position().toPoint();
    const Qt::MouseButton button = event->button();
    const Qt::KeyboardModifiers shift = ShiftState(event->modifiers());
    TGridSelection &selection = m_view->CellSelection();
    TGridEditing &editing = m_view->Editing();
    TGridScroller &scroller = m_view->Scroller();

    if (!isDouble) {
        m_mousePressed = true;
        m_panArmed = true;
    }
    // The second press of a double click makes no click of its own.
    m_leftClicked = button == Qt::LeftButton && !isDouble;
    // These three are the fixed base for panning in MouseMove. Click also reads the press point to
    // see whether the press fell in the group box.
    m_panPressPoint = point;
    m_panScrollV = scroller.ScrollPos(TScrollBarKind::Vert);
    m_panScrollH = scroller.ScrollPos(TScrollBarKind::Horz);
    if (button == Qt::LeftButton)
        editing.RecordClickTime(qint64(event->timestamp()));

    // A press while a formula is typed puts a cell reference into it.
    bool formulaPick = false;
    // The text stored in the cell decides, not what has been typed so far. A rich-text cell closes
    // its editor even when its text begins with an equals sign; other cells keep theirs open only
    // for a formula.
    if (editing.EditorMode()) {
        const TCellInfo *cell = Sheet().GetCell(selection.CurrentRow(), selection.CurrentCol());
        if (cell && cell->GetCellType() == ctRichEdit)
            m_view->Editing().HideEditor();
        else if (cell && cell->GetText().startsWith(QLatin1Char('=')))
            formulaPick = true;
        else
            m_view->Editing().HideEditor();
    }
    // A press on a visible but disabled editor, with one pixel around it, ends here and leaves the
    // selection and the current cell alone.
    if (IInplaceEditor *open = editing.OpenEditor()) {
        QWidget *widget = open->Widget();
        if (!widget->isEnabled() && widget->isVisible() && widget->geometry().adjusted(-1, -1, 1, 1).contains(point))
            return;
    }
    // Focus is taken before anything is selected. If the grid is not the active control
    // afterwards, the press is dropped. A grid with NoFocus skips both steps.
    if (m_view->Widget().focusPolicy() != Qt::NoFocus) {
        m_view->Widget().setFocus(Qt::MouseFocusReason);
        if (!m_view->IsActiveControl())
            return;
    }
    // A press of another button keeps the selected range, so a right click can act on it.
    if (button != Qt::LeftButton && selection.MouseState() == TMouseState::RangeSelected)
        return;
    selection.ClearSelectionRepaint();

    // The current cell stays the anchor: with cell (2, 1) current, a Shift press on (5, 3) selects
    // from (2, 1) to (5, 3). A Shift press beside the cells ends here too, with nothing selected.
    if (Sheet().HasOption(vgoMultiSelect) && button == Qt::LeftButton && shift.testFlag(Qt::ShiftModifier) &&
        !formulaPick && selection.HasValidCurrentCell()) {
        int row = -1;
        int col = -1;
        selection.CellAtPoint(point, row, col);
        if (row >= 0 && col >= 0)
            selection.SelectRange(selection.CurrentRow(), selection.CurrentCol(), row, col);
        return;
    }

    // Borders come before cells because the grab zone reaches BorderGrab pixels into the cells on
    // both sides.
    if (button == Qt::LeftButton && !formulaPick && StartBorderSizing(point, true))
        return;

    // A press on the current cell enters nothing. It records the cell's index, and MouseRelease
    // edits, toggles or opens it if the button comes up there. m_mouseDownRow stays -1, which
    // keeps the other link path of the release out of play.
    if (!formulaPick && selection.CurrentIndex() >= 0 && selection.HasValidCurrentCell() &&
        PtNearRect(m_view->CellSpanRect(selection.CurrentRow(), selection.CurrentCol()), point)) {
        const TCellInfo *cell = Sheet().GetCell(selection.CurrentRow(), selection.CurrentCol());
        // A fixed cell outside design mode starts no drag and records no click; it raises the
        // event alone.
        if (!(cell && cell->GetFixCell() && !Sheet().GetDesignMode())) {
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
    // The release compares its point with this cell before it opens a link.
    m_mouseDownRow = row;
    m_mouseDownCol = col;
    if (formulaPick) {
        FormulaPick(row, col);
        return;
    }
    CellPress(event, row, col);
}

// Starts a sizing drag when a border lies under the point and returns whether it did. Columns are
// tried first, so where a column and a row border both match, the column is sized.
bool TGridMouse::StartBorderSizing(QPoint point, bool keepDraggedHeight)
{
    TGridSelection &selection = m_view->CellSelection();
    int line = -1;
    const bool showTip = Sheet().GetDesignMode() || Sheet().HasOption(vgoShowSizeInfo);
    if (Sheet().HasOption(vgoColSizing) && BorderAt(TAxisKind::Cols, point, line)) {
        // The state has to be set before MoveSizingLine, because SizingLine reports no line
        // outside the two sizing states.
        selection.SetMouseState(TMouseState::SizingCol);
        selection.SetSizingCol(line);
        // The press point is the zero of the drag: a column 80 wide, pressed at x = 200 and
        // released at 230, becomes 110 wide.
        m_pressPoint = point;
        MoveSizingLine(point);
        if (showTip)
            ShowSizeTip(WidthTipText(Sheet().ColWidth(line)));
        return true;
    }
    if (!Sheet().HasOption(vgoRowSizing) || !BorderAt(TAxisKind::Rows, point, line))
        return false;
    selection.SetMouseState(TMouseState::SizingRow);
    selection.SetSizingRow(line);
    m_pressPoint = point;
    MoveSizingLine(point);
    if (showTip)
        ShowSizeTip(HeightTipText(Sheet().RowHeight(line)));
    // Positions left from an earlier drag must not be restored by this one.
    m_autoHeightCells.clear();
    if (!keepDraggedHeight)
        return true;
    // The height dragged to must not be fitted away at once: the cell of
    // the dragged row under the pointer stops fitting until the release.
    int row = -1;
    int col = -1;
    selection.RowColAtPoint(point, row, col);
    if (col >= 0 && !Sheet().IsInvalidRow(line)) {
        TCellInfo *cell = Sheet().EnsureCell(line, col);
        // For a cell covered by a merge, the merge's master is the one whose fitting is suspended.
        if (cell && !cell->IsShownCell() &&
            !Sheet().IsInvalidCell(cell->GetMergeMasterRow(), cell->GetMergeMasterCol()))
            cell = Sheet().EnsureCell(cell->GetMergeMasterRow(), cell->GetMergeMasterCol());
        if (cell && cell->GetAutoHeight()) {
            // The mark tells RestoreAutoHeight which cells to switch back. Their positions are
            // stored (x is the column, y the row) rather than pointers, so a cell that is gone by
            // the release is simply not found.
            cell->SetAutoHeightBeforeResize(true);
            cell->SetAutoHeight(false);
            m_autoHeightCells.push_back(QPoint(cell->GetCol(), cell->GetRow()));
        }
    }
    return true;
}

// Applies a sizing drag without the rest of a release: no click, edit or link. It does not touch
// m_autoHeightCells, which StartBorderSizing leaves empty when keepDraggedHeight is false.
void TGridMouse::EndBorderSizing(QPoint point, Qt::MouseButton button)
{
    TGridSelection &selection = m_view->CellSelection();
    const TMouseState state = selection.MouseState();
    if (m_hintPanel)
        m_hintPanel->hide();
    if (state == TMouseState::SizingRow || state == TMouseState::SizingCol) {
        m_mousePressed = false;
        // Taking the line away needs the sizing state still set, or its old place would not be
        // repainted; the state goes to Idle at the end.
        MoveSizingLine(QPoint(-1, -1));
        if (state == TMouseState::SizingRow && !Sheet().IsInvalidRow(selection.SizingRow())) {
            const int row = selection.SizingRow();
            Sheet().SetRowHeight(row, Sheet().RowHeight(row) + point.y() - m_pressPoint.y());
        } else if (state == TMouseState::SizingCol && !Sheet().IsInvalidCol(selection.SizingCol())) {
            const int col = selection.SizingCol();
            Sheet().SetColWidth(col, Sheet().ColWidth(col) + point.x() - m_pressPoint.x());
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

// Puts the pressed cell's name into the open editor, leaving the current cell where it is. Cells
// other than ctEdit and ctMemo take no reference.
void TGridMouse::FormulaPick(int row, int col)
{
    TGridSelection &selection = m_view->CellSelection();
    const TCellInfo *current = Sheet().GetCell(selection.CurrentRow(), selection.CurrentCol());
    if (!current || (current->GetCellType() != ctEdit && current->GetCellType() != ctMemo))
        return;
    IInplaceEditor *editor = m_view->Editing().OpenEditor();
    if (!editor)
        return;
    editor->InsertReference(CellName(row, col));
    // The press moved the focus to the grid, so it is handed back for typing to go on.
    if (editor->Widget()->isVisible())
        editor->Widget()->setFocus(Qt::MouseFocusReason);
}

// The read-only answer for a cell that has no TCellInfo. Column, data binding and group lock are
// combined first; OnGetReadOnly then gets that result and may turn it either way. vgoEditing is
// not looked at here, so the caller tests it.
bool TGridMouse::ReadOnlyWithoutObject(int row, int col)
{
    const TVorColumn *column = Sheet().GetColumn(col);
    const TGridDataBinding &seam = Sheet().DataBinding();
    bool readOnly =
        (column && column->GetReadOnly()) || seam.IsReadOnlyDataCell(row, col) || seam.IsGroupLockedCell(row, col);
    if (Sheet().Events().OnGetReadOnly)
        Sheet().Events().OnGetReadOnly(Sheet().Sender(), row, col, readOnly);
    return readOnly;
}

// Returns -1 for a point in the top or bottom margin. There is no upper limit: below the last item
// the result can exceed the item count, which ChooseRadioItem checks.
int TGridMouse::RadioItemAt(const TCellInfo *cell, int y) const
{
    const QRect span = m_view->CellSpanRect(cell->GetRow(), cell->GetCol());
    // The margins are stored as unsigned 16-bit values.
    const int top = span.top() + quint16(cell->GetGraphicTMargin());
    const int bottom = BottomEdge(span) - quint16(cell->GetGraphicBMargin());
    if (y < top || y >= bottom)
        return -1;
    // The pitch the marks are painted at, so that a click on a mark is a
    // click on its item.
    return (y - top) / RadioItemPitch;
}

// The cell's setters raise OnChange and OnUpdateData.
void TGridMouse::ToggleCheck(TCellInfo *cell)
{
    cell->SetChecked(!cell->GetChecked());
}

void TGridMouse::ChooseRadioItem(TCellInfo *cell, int y)
{
    // Below the last item there is nothing to choose.
    const int item = RadioItemAt(cell, y);
    // Leaving out the item already chosen keeps a repeated click from raising the change events
    // again.
    if (item >= 0 && item < cell->GetItems().size() && item != cell->GetItemIndex())
        cell->SetItemIndex(item);
}

// Makes the pressed cell current. The order matters: OnLeaveCell, the question whether the new
// cell may be entered, the move to its record, the new index, then the enter events. With
// vgoAlwaysShowEditor the same press also toggles, chooses or edits; otherwise that takes a
// further press on the cell, which is then current.
void TGridMouse::CellPress(QMouseEvent *event, int row, int col)
{
    const TSheetSelection::TChange change(m_view->CellSelection().State());
    TGridSelection &selection = m_view->CellSelection();
    const QPoint point = event->position().toPoint();
    const Qt::MouseButton button = event->button();
    const bool ctrl = ShiftState(event->modifiers()).testFlag(Qt::ControlModifier);
    TCellInfo *cell = Sheet().GetCell(row, col);
    const int index = Sheet().CellIndex(row, col);

    // Outside design mode a fixed cell cannot become current; the press raises the event and
    // stops.
    if (cell && cell->GetFixCell() && !Sheet().GetDesignMode()) {
        FireMouseDown(event);
        selection.UpdateRowSelect();
        return;
    }
    if (button == Qt::LeftButton && event->buttons().testFlag(Qt::LeftButton))
        StartDrag(row, col, point);
    m_clickedCurrent = false;
    // The cell is current already, so no leave or enter events are due; the index recorded here
    // lets the release act on it.
    if (row == selection.CurrentRow() && col == selection.CurrentCol()) {
        m_clickedCurrent = true;
        m_clickedIndex = index;
        FireMouseDown(event);
        return;
    }
    // This comes before the question below, so OnLeaveCell has been raised even when entering the
    // new cell is then refused.
    if (selection.HasValidCurrentCell() && Sheet().Events().OnLeaveCell)
        Sheet().Events().OnLeaveCell(Sheet().Sender(), selection.CurrentRow(), selection.CurrentCol());
    if (!selection.AskBeforeEnter(row, col)) {
        selection.UpdateRowSelect();
        return;
    }
    // The test needs the old current row, so it has to run before SetCurrentIndex. Moving within a
    // row stays on the same record.
    if (row != selection.CurrentRow())
        Sheet().DataMutation().MoveToRecordOfRow(row, col, false);
    // The old focus cell is redrawn while the current index still names it.
    if (selection.CurrentIndex() >= 0)
        m_view->RedrawOldFocusCell();
    selection.SetCurrentIndex(index);
    selection.UpdateRowSelect();
    selection.NormalizeCurrentCell(true);

    const bool readOnly = cell ? m_view->Editing().IsCellReadOnly(cell) : ReadOnlyWithoutObject(row, col);
    if (!Sheet().HasOption(vgoAlwaysShowEditor) || button != Qt::LeftButton || readOnly) {
        m_view->DrawFocusCell();
    } else {
        // A cell without an object takes its type from DefaultCellType. A mark or a Ctrl-pressed
        // link gets an object first, as toggling, choosing and the switch below work on one.
        const TCellType columnType = Sheet().DefaultCellType(row, col);
        if (!cell && Sheet().HasOption(vgoEditing) &&
            (columnType == ctCheckBox || columnType == ctRadioButton || (columnType == ctHyperLink && ctrl)))
            cell = Sheet().EnsureCell(row, col);
        if (cell) {
            switch (cell->GetCellType()) {
            case ctCheckBox:
                ToggleCheck(cell);
                break;
            case ctRadioButton:
                ChooseRadioItem(cell, point.y());
                break;
            // Ctrl with a press edits the link's text; without Ctrl nothing happens here, and the
            // release opens the link.
            case ctHyperLink:
                if (ctrl) {
                    m_view->RedrawOldFocusCell();
                    m_view->Editing().BeginEdit();
                }
                break;
            default:
                m_view->RedrawOldFocusCell();
                m_view->Editing().BeginEdit();
                break;
            }
        } else if (Sheet().HasOption(vgoEditing) && columnType != ctCheckBox && columnType != ctRadioButton &&
                   columnType != ctHyperLink && columnType <= ctMemo) {
            // Without an object, plain types up to ctMemo are edited directly. The comparison in
            // the condition relies on the order of TCellType, so a type placed after ctMemo opens
            // no editor here.
            m_view->RedrawOldFocusCell();
            m_view->Editing().BeginEdit();
        }
    }
    if (selection.HasValidCurrentCell()) {
        selection.FireAfterEnterOnly();
        selection.CurrentCellSettled();
    }
    // The editor now under the pointer would take the release (and its
    // click) from the grid: the click comes at once, and only once.
    if (Sheet().HasOption(vgoAlwaysShowEditor)) {
        m_leftClicked = false;
        Click(event->position().toPoint());
    }
    FireMouseDown(event);
}

// --- move

QLine TGridMouse::SizingLineAt(QPoint point) const
{
    // The line crosses the page between its margins, moved by the scroll origin. With origin -40,
    // top and bottom margin 10, page height 500 and shadow 4, a column's line runs from y = -30 to
    // 446. States other than SizingCol get a row's line; SizingLine filters them beforehand.
    const TMouseState state = m_view->CellSelection().MouseState();
    const TGridScroller &scroller = m_view->Scroller();
    if (state == TMouseState::SizingCol) {
        const int originY = scroller.Origin(TAxisKind::Rows);
        const int top = Sheet().GetTopMargin() + originY;
        const int bottom = Sheet().GetPageHeight() + originY - Sheet().ShadowWidth() - Sheet().GetBottomMargin();
        return QLine(point.x(), top, point.x(), bottom);
    }
    const int originX = scroller.Origin(TAxisKind::Cols);
    const int left = Sheet().GetLeftMargin() + originX;
    const int right = Sheet().GetPageWidth() + originX - Sheet().ShadowWidth() - Sheet().GetRightMargin();
    return QLine(left, point.y(), right, point.y());
}

// The point (-1, -1) stands for no line. When the result is false, the argument is left unchanged.
bool TGridMouse::SizingLine(QLine &line) const
{
    const TMouseState state = m_view->CellSelection().MouseState();
    if ((state != TMouseState::SizingRow && state != TMouseState::SizingCol) || m_sizingLinePoint == QPoint(-1, -1))
        return false;
    line = SizingLineAt(m_sizingLinePoint);
    return true;
}

void TGridMouse::PaintOverlay(Canvas &canvas) const
{
    QLine line;
    if (!SizingLine(line))
        return;
    // The canvas belongs to the caller, so its pen is put back after the line is drawn.
    const CanvasPen saved = canvas.GetPen();
    canvas.SetPenStyle(psDot);
    canvas.SetPenWidth(1);
    canvas.SetPenColor(clBlack);
    canvas.SetPenMode(pmXor);
    canvas.MoveTo(line.p1());
    canvas.LineTo(line.p2());
    canvas.SetPen(saved);
}

// Moves the line by repainting: the old place is invalidated, the point changed, then the new
// place invalidated. PaintOverlay draws the line anew from the stored point. Passing (-1, -1)
// takes it away.
void TGridMouse::MoveSizingLine(QPoint to)
{
    const auto damage = [&](const QLine &line) {
        // The margin turns the bare line into an area: a line at x = 120 repaints x = 119 to 121.
        m_view->InvalidateClientRect(QRect(line.p1(), line.p2()).normalized().adjusted(-1, -1, 1, 1));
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
    TGridSelection &selection = m_view->CellSelection();
    const TMouseState state = selection.MouseState();
    if (state == TMouseState::SizingRow) {
        MoveSizingLine(point);
        // The sheet keeps its old size during the drag, so the tip computes the height the release
        // will set: a row of 24 pressed at y = 100 shows 36 at y = 112.
        EnsureHintPanel()->SetText(
            HeightTipText(point.y() + Sheet().RowHeight(selection.SizingRow()) - m_pressPoint.y()));
    } else if (state == TMouseState::SizingCol) {
        MoveSizingLine(point);
        EnsureHintPanel()->SetText(
            WidthTipText(point.x() + Sheet().ColWidth(selection.SizingCol()) - m_pressPoint.x()));
    } else if (m_panArmed && event->buttons().testFlag(Qt::LeftButton) && !m_view->Editing().EditorMode() &&
               !Sheet().HasOption(vgoMultiSelect)) {
        // Without multi-selection a drag pans the sheet with the pointer.
        TGridScroller &scroller = m_view->Scroller();
        // The position is computed from the press, not from the last move, so steps do not add up
        // errors. Pressed at y = 200 with scroll position 50, a pointer at 170 gives 80: the
        // content follows the pointer.
        scroller.SetScrollPosition(m_panPressPoint.y() + m_panScrollV - point.y(), TScrollBarKind::Vert);
        scroller.Scroll(TScrollBarKind::Vert, TScrollCode::Resync);
        scroller.SetScrollPosition(m_panPressPoint.x() + m_panScrollH - point.x(), TScrollBarKind::Horz);
        scroller.Scroll(TScrollBarKind::Horz, TScrollCode::Resync);
    }
    UpdateCursor(point);
    m_view->FireMouse(TMouseAct::Move, Qt::NoButton, ShiftState(event->modifiers()), point);
}

// --- release

void TGridMouse::RestoreAutoHeight(bool applied, int height)
{
    // Turns fitting back on for the cells StartBorderSizing suspended. With applied set, the
    // dragged height becomes their minimum, so that fitting does not shrink the row below it; a
    // cancelled drag passes false. A cell that is gone or no longer marked is skipped.
    for (const QPoint &position : m_autoHeightCells) {
        TCellInfo *cell = Sheet().GetCell(position.y(), position.x());
        if (!cell || !cell->GetAutoHeightBeforeResize())
            continue;
        cell->SetAutoHeightBeforeResize(false);
        cell->SetAutoHeight(true);
        if (applied)
            cell->SetMinAutoHeight(height);
    }
    m_autoHeightCells.clear();
}

// Works in a fixed order: the click, the size of a sizing drag, the end of the mouse state, the
// link or the action on the current cell, and last the mouse-up event.
void TGridMouse::MouseRelease(QMouseEvent *event)
{
    const QPoint point = event->position().toPoint();
    const Qt::MouseButton button = event->button();
    const bool ctrl = ShiftState(event->modifiers()).testFlag(Qt::ControlModifier);
    TGridSelection &selection = m_view->CellSelection();

    // The click comes before the release, as the platform raises them.
    if (button == Qt::LeftButton && m_leftClicked && m_view->Widget().rect().contains(point)) {
        // Cleared before the call, so that a release nested in a click handler raises no second
        // click.
        m_leftClicked = false;
        Click(point);
    }

    m_mousePressed = false;
    if (m_hintPanel)
        m_hintPanel->hide();
    m_panArmed = false;

    // Read after the click, since click handlers may change the state.
    const TMouseState state = selection.MouseState();
    if (state == TMouseState::SizingRow && !Sheet().IsInvalidRow(selection.SizingRow())) {
        const int row = selection.SizingRow();
        MoveSizingLine(QPoint(-1, -1));
        Sheet().SetRowHeight(row, point.y() + Sheet().RowHeight(row) - m_pressPoint.y());
        // The height is read back from the sheet, so the minimum is what the sheet holds rather
        // than what was asked for.
        RestoreAutoHeight(true, Sheet().RowHeight(row));
        selection.UpdateRowSelect();
    } else if (state == TMouseState::SizingCol && !Sheet().IsInvalidCol(selection.SizingCol())) {
        const int col = selection.SizingCol();
        MoveSizingLine(QPoint(-1, -1));
        Sheet().SetColWidth(col, point.x() + Sheet().ColWidth(col) - m_pressPoint.x());
        selection.UpdateRowSelect();
    }

    // A drag that ends on its anchor cell leaves no range and goes back to Idle. Ending elsewhere
    // keeps the range as RangeSelected, the state in which MousePress spares it from a right
    // click.
    if (state == TMouseState::DragSelecting || state == TMouseState::RangeSelected) {
        m_dragTimer.stop();
        const int anchorRow = selection.DragAnchorRow();
        const int anchorCol = selection.DragAnchorCol();
        if (!Sheet().IsInvalidCell(anchorRow, anchorCol)) {
            if (PtNearRect(m_view->CellSpanRect(anchorRow, anchorCol), point)) {
                selection.SetMouseState(TMouseState::Idle);
                selection.ForgetDrag();
            } else {
                selection.SetMouseState(TMouseState::RangeSelected);
            }
        }
    } else if (button == Qt::LeftButton) {
        // After a row sizing the list is empty by now, so the minimum height set above stays. This
        // call serves a sizing that could not be applied, such as one whose row is no longer
        // valid.
        RestoreAutoHeight(false, 0);
        selection.ResetMouseBlock();
        m_pressPoint = QPoint(-1, -1);
        m_sizingLinePoint = QPoint(-1, -1);
        selection.SetMouseState(TMouseState::Idle);
    }

    // A press that was not on the current cell: a link opens on its release.
    if (m_clickedIndex < 0 && !Sheet().IsInvalidCell(m_mouseDownRow, m_mouseDownCol) && button == Qt::LeftButton &&
        PtNearRect(m_view->CellSpanRect(m_mouseDownRow, m_mouseDownCol), point)) {
        const TCellInfo *cell = Sheet().GetCell(m_mouseDownRow, m_mouseDownCol);
        // A cell without an object can be a link too, by its default type.
        const bool link = cell ? cell->GetCellType() == ctHyperLink
                               : Sheet().DefaultCellType(m_mouseDownRow, m_mouseDownCol) == ctHyperLink;
        if (link && !ctrl)
            OpenLink(m_mouseDownRow, m_mouseDownCol);
    }

    // A press on the current cell: the release on it edits, toggles or opens.
    if (m_clickedIndex >= 0) {
        // The recorded index may name a cell covered by a merge; the master then stands in for it,
        // as its span is what the user clicked.
        int row = Sheet().IndexToRow(m_clickedIndex);
        int col = Sheet().IndexToCol(m_clickedIndex);
        if (const TCellInfo *covered = Sheet().GetCell(row, col);
            covered && !covered->IsShownCell() &&
            !Sheet().IsInvalidCell(covered->GetMergeMasterRow(), covered->GetMergeMasterCol())) {
            row = covered->GetMergeMasterRow();
            col = covered->GetMergeMasterCol();
        }
        // A release outside the pressed cell does nothing but forget the press.
        if (!Sheet().IsInvalidCell(row, col) && PtNearRect(m_view->CellSpanRect(row, col), point) && m_clickedCurrent) {
            m_clickedCurrent = false;
            if (button == Qt::LeftButton) {
                m_view->RedrawOldFocusCell();
                TCellInfo *cell = Sheet().GetCell(row, col);
                // The same read-only rule as every edit: vgoEditing off, a
                // read-only cell or OnGetReadOnly keep a mark as it is.
                const bool readOnly = cell ? m_view->Editing().IsCellReadOnly(cell) : m_view->IsReadOnlyAt(row, col);
                const TCellType columnType = Sheet().DefaultCellType(row, col);
                // Marks and Ctrl-clicked links get an object here only when they may be changed; a
                // read-only cell stays without one.
                if (!cell && !readOnly && Sheet().HasOption(vgoEditing) &&
                    (columnType == ctCheckBox || columnType == ctRadioButton || (columnType == ctHyperLink && ctrl)))
                    cell = Sheet().EnsureCell(row, col);
                // The object's type wins over the default type. In the chain below the special
                // types come first, so the later branches see cells that open an ordinary editor,
                // are read-only, or are links without an object.
                const TCellType type = cell ? cell->GetCellType() : columnType;
                if (cell && type == ctCheckBox) {
                    if (!readOnly)
                        ToggleCheck(cell);
                } else if (cell && type == ctRadioButton) {
                    // A click in the cell's margins hits no item and changes nothing.
                    if (!readOnly && RadioItemAt(cell, point.y()) >= 0) {
                        m_view->DrawFocusCell();
                        ChooseRadioItem(cell, point.y());
                    }
                } else if (cell && type == ctHyperLink) {
                    if (!readOnly && ctrl)
                        m_view->Editing().BeginEdit();
                    else if (!ctrl)
                        OpenLink(row, col);
                } else if (!cell && !readOnly && Sheet().HasOption(vgoEditing) && type != ctCheckBox &&
                           type != ctRadioButton && type != ctHyperLink && type <= ctMemo) {
                    m_view->Editing().BeginEdit();
                } else if (cell && !readOnly) {
                    m_view->Editing().BeginEdit();
                } else if (cell) {
                    // A read-only cell opens no editor, so its span is repainted and the focus
                    // drawn again after RedrawOldFocusCell.
                    Sheet().InvalidateCellSpan(row, col);
                    m_view->DrawFocusCell();
                } else if (type == ctHyperLink && !ctrl) {
                    // Without Ctrl no object was made for a default-type link, so such a link ends
                    // up here whether it is read-only or not.
                    OpenLink(row, col);
                    m_view->DrawFocusCell();
                }
            }
        }
        // Reset even when nothing was done, or the next press on another cell would be taken for
        // one on this cell.
        m_clickedIndex = -1;
    }

    m_mouseDownRow = m_mouseDownCol = -1;
    m_view->FireMouse(TMouseAct::Up, button, ShiftState(event->modifiers()), point);
}

// A group header's title sits in the column before its level number: level 1 in column 0, level 2
// in column 1.
bool TGridMouse::CurrentCellHeadsGroup() const
{
    const TGridSelection &selection = m_view->CellSelection();
    if (!selection.HasValidCurrentCell())
        return false;
    const TRowInfo *info = Sheet().GetRowInfo(selection.CurrentRow());
    return info && info->Kind == GroupHeaderRowKind && info->Level == selection.CurrentCol() + 1;
}

void TGridMouse::ToggleCurrentGroup()
{
    const TGridSelection &selection = m_view->CellSelection();
    Sheet().DataMutation().ToggleCurrentGroup(selection.CurrentRow(), selection.CurrentCol());
}

void TGridMouse::Click(QPoint cursor)
{
    m_view->FireClick(false);
    // A click whose press and release both fall in the group box of the
    // header's title opens or closes its group.
    if (!CurrentCellHeadsGroup())
        return;
    const TGridSelection &selection = m_view->CellSelection();
    const QRect span = m_view->CellSpanRect(selection.CurrentRow(), selection.CurrentCol());
    // For a title cell at (100, 40) the box runs from (104, 44) to (113, 53).
    const QRect box = MakeRect(span.left() + GroupBoxStart, span.top() + GroupBoxStart, span.left() + GroupBoxEnd,
                               span.top() + GroupBoxEnd);
    if (PtNearRect(box, m_panPressPoint) && PtNearRect(box, cursor))
        ToggleCurrentGroup();
}

// Tells whether a press follows the recorded click within the double-click interval. With an
// interval of 400 ms and a click at 1000, a press at 1300 counts and one at 1400 does not. A time
// of 0 means no click. The recorded time is used up either way, so a third press cannot match it
// again.
bool TGridMouse::IsSecondPressOfOpeningClick(qint64 &clickTime, qint64 pressTime)
{
    const qint64 since = pressTime - clickTime;
    const bool second = clickTime != 0 && since >= 0 && since < QApplication::doubleClickInterval();
    clickTime = 0;
    return second;
}

// Returns true when a column border took the double click, even if no column object was there to
// fit. If BorderAt finds no column border or a handler refuses the change, the group toggle gets
// its turn and the result is false.
bool TGridMouse::DblClick()
{
    m_view->FireClick(true);
    int col = -1;
    if (Sheet().HasOption(vgoColSizing) && BorderAt(TAxisKind::Cols, CursorPos(), col)) {
        if (TVorColumn *column = Sheet().GetColumn(col))
            column->BestFitWidth();
        return true;
    }
    // Anywhere on a header's title a double click opens or closes its group.
    if (CurrentCellHeadsGroup())
        ToggleCurrentGroup();
    return false;
}

// --- hyperlinks

bool TGridMouse::IsOpenableUrl(const QUrl &url)
{
    // A mail link has no host, so its address must be in the path; a web link needs a host. Text
    // without a scheme is refused, as are all schemes but these three.
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("mailto"))
        return !url.path().isEmpty();
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

void TGridMouse::OpenLink(int row, int col)
{
    const TCellInfo *cell = Sheet().GetCell(row, col);
    QString text = cell ? cell->GetText() : QString();
    // The handler may supply or replace the text, so a cell without an object can still have a
    // link to open.
    if (Sheet().Events().OnGetText)
        Sheet().Events().OnGetText(Sheet().Sender(), row, col, text);
    text = text.trimmed();
    if (text.isEmpty())
        return;
    // Only web and mail links open; nothing is ever run.
    const QUrl url(text, QUrl::StrictMode);
    // StrictMode makes malformed text an invalid URL instead of repairing it, so such a link does
    // nothing.
    if (!IsOpenableUrl(url))
        return;
    UrlOpener()(url);
}

// --- the size tip

THintPanel *TGridMouse::HintPanel() const
{
    return m_hintPanel;
}

// The panel is made on first use, so HintPanel gives null until a sizing drag has needed one.
THintPanel *TGridMouse::EnsureHintPanel()
{
    if (!m_hintPanel) {
        // Over the whole window, so the tip may reach above the sheet.
        QWidget &grid = m_view->Widget();
        QWidget *parent = grid.window() ? grid.window() : &grid;
        m_hintPanel = new THintPanel(parent);
    }
    return m_hintPanel;
}

void TGridMouse::ShowSizeTip(const QString &text)
{
    THintPanel *tip = EnsureHintPanel();
    tip->SetText(text);
    QWidget *parent = tip->parentWidget();
    QWidget &grid = m_view->Widget();
    // The press point is in grid coordinates and is mapped to the window that holds the tip. The
    // tip ends 10 pixels above it: a press at y = 80 with a tip 20 high puts its top at 50.
    QPoint at = parent == &grid ? m_pressPoint : grid.mapTo(parent, m_pressPoint);
    at.ry() -= tip->height() + 10;
    tip->ShowAt(QString(), at);
}

// Millimetres and inches show two decimals with the pixels in brackets; other units show pixels
// alone, so 80 gives "宽度: 80 像素". The %s of asprintf expects UTF-8, hence qUtf8Printable for the
// label and UTF-8 source text for the literals.
QString TGridMouse::WidthTipText(int pixels) const
{
    const QString label = QStringLiteral("宽度: ");
    switch (Sheet().GetUnitType()) {
    case utMillimeter:
        return QString::asprintf("%s%.2f %s (%d %s)", qUtf8Printable(label), Sheet().PixelsToMMX(pixels), "毫米",
                                 pixels, "像素");
    case utInch:
        return QString::asprintf("%s%.2f %s (%d %s)", qUtf8Printable(label), Sheet().PixelsToInchX(pixels), "英寸",
                                 pixels, "像素");
    default:
        return QString::asprintf("%s%d %s", qUtf8Printable(label), pixels, "像素");
    }
}

QString TGridMouse::HeightTipText(int pixels) const
{
    // Heights convert with the horizontal resolution too, as widths do.
    const QString label = QStringLiteral("高度: ");
    switch (Sheet().GetUnitType()) {
    case utMillimeter:
        return QString::asprintf("%s%.2f %s (%d %s)", qUtf8Printable(label), Sheet().PixelsToMMX(pixels), "毫米",
                                 pixels, "像素");
    case utInch:
        return QString::asprintf("%s%.2f %s (%d %s)", qUtf8Printable(label), Sheet().PixelsToInchX(pixels), "英寸",
                                 pixels, "像素");
    default:
        return QString::asprintf("%s%d %s", qUtf8Printable(label), pixels, "像素");
    }
}

// Sizes are written at the end of a drag, so cancelling has no size to undo; it removes the line
// and the tip and turns suspended fitting back on.
void TGridMouse::CancelSizing()
{
    TGridSelection &selection = m_view->CellSelection();
    const TMouseState state = selection.MouseState();
    if (state == TMouseState::SizingRow || state == TMouseState::SizingCol) {
        MoveSizingLine(QPoint(-1, -1));
        RestoreAutoHeight(false, 0);
        selection.ResetMouseBlock();
        m_pressPoint = QPoint(-1, -1);
        m_sizingLinePoint = QPoint(-1, -1);
        if (m_hintPanel)
            m_hintPanel->hide();
        // This shape stays until the next mouse move, when UpdateCursor chooses again.
        m_view->Widget().setCursor(ShapeOf(crCrossCursor));
    }
    // Runs in the other states too, so a drag selection or a selected range also loses its state
    // here.
    selection.SetMouseState(TMouseState::Idle);
}

// --- borders

bool TGridMouse::BorderAt(TAxisKind axis, QPoint point, int &line)
{
    // Said for columns; rows are the same across: a row's bottom border, the
    // row-title bar, y for x.
    const bool cols = axis == TAxisKind::Cols;
    // Finds the line whose border the point grabs, in four steps: the band in which borders can be
    // grabbed, the search for a border near the pointer, the choice among closed lines at one
    // place, and the handler's consent. On false, line is -1.
    line = -1;
    const int count = cols ? Sheet().GetCols() : Sheet().GetRows();
    if (Sheet().GetCols() <= 0 || Sheet().GetRows() <= 0)
        return false;
    const TGridType type = Sheet().GetGridType();
    const TGridScroller &scroller = m_view->Scroller();
    int ox = 0;
    int oy = 0;
    // The offsets move the band with the scrolled sheet: on both axes for gtInvoice, otherwise on
    // an axis that has no title bar.
    if (type == gtInvoice) {
        ox = scroller.Origin(TAxisKind::Cols);
        oy = scroller.Origin(TAxisKind::Rows);
    } else {
        if (Sheet().GetTitleHeight() < 1)
            oy = scroller.Origin(TAxisKind::Rows);
        if (Sheet().GetTitleWidth() < 1)
            ox = scroller.Origin(TAxisKind::Cols);
    }
    // "along" holds the lines whose borders are sought, "across" the lines that bound the band.
    const TSheetAxis &along = cols ? Sheet().ColAxis() : Sheet().RowAxis();
    const TSheetAxis &across = cols ? Sheet().RowAxis() : Sheet().ColAxis();

    // The borders are grabbed in the title bar, or without one in the band
    // of the line ResizeColOnRow (ResizeRowOnCol) names.
    const int title = cols ? Sheet().GetTitleHeight() : Sheet().GetTitleWidth();
    const int bandLine =
        type == gtInvoice || title <= 0 ? (cols ? Sheet().GetResizeColOnRow() : Sheet().GetResizeRowOnCol()) : 0;
    const auto acrossEnd = [&](int l) { return cols ? Sheet().RowBottom(l) : Sheet().ColRight(l); };
    const int bandStart = acrossEnd(bandLine - 1) + (cols ? Sheet().GetTopMargin() + oy : Sheet().GetLeftMargin() + ox);
    const int bandEnd = acrossEnd(NextVisibleLine(across, bandLine)) +
                        (cols ? Sheet().GetTopMargin() + oy : Sheet().GetLeftMargin() + ox);
    QRect band = cols ? MakeRect(Sheet().GetLeftMargin() + ox, bandStart, scroller.ClientWidth(), bandEnd)
                      : MakeRect(bandStart, Sheet().GetTopMargin() + oy, bandEnd, scroller.ClientHeight());
    // QRect's bottom and right are inclusive, so a title 20 high ends at 19.
    if (type != gtInvoice && title > 0)
        cols ? band.setBottom(title - 1) : band.setRight(title - 1);
    QRect near = band.adjusted(-1, -1, 1, 1);
    // An empty band still has to be hit: with height 0 it becomes four pixels high, two from the
    // growth above and two from here.
    if (cols && band.height() <= 0)
        near.adjust(0, -1, 0, 1);
    if (!cols && band.width() <= 0)
        near.adjust(-1, 0, 1, 0);
    if (!near.contains(point))
        return false;

    const int pos = cols ? point.x() : point.y();
    const bool hiddenSizing = Sheet().HasOption(vgoHiddenSizing);
    // A hidden line's border opens it again with vgoHiddenSizing; a grouped
    // sheet's rows are shown and hidden by their groups alone.
    const bool mayOpenHidden = hiddenSizing && (cols || !Sheet().GetGrouped());
    const bool frozen = cols ? Sheet().FrozenColCount() > 0 : Sheet().FrozenRowCount() > 0;
    const int fixed = cols ? Sheet().GetFixColCount() : Sheet().GetFixRowCount();
    const auto bounds = [&](int l) { return cols ? scroller.CellBounds(0, l, true) : scroller.CellBounds(l, 0, true); };
    const auto endEdge = [&](int l) { return cols ? RightEdge(bounds(l)) : BottomEdge(bounds(l)); };
    const auto startEdge = [&](int l) { return cols ? bounds(l).left() : bounds(l).top(); };
    const auto near2 = [&](int border) { return qAbs(pos - border) <= BorderGrab; };
    // -1: no hit here, go on; -2: no hit at all.
    const auto test = [&](int s) -> int {
        // A line's border is normally where the next line starts. The last frozen line and the
        // last line of the sheet use their own end, since the line after the frozen ones may be
        // scrolled away from them and after the last there is none.
        const bool last = (frozen && s + 1 == fixed) || s == count - 1;
        const int border = last ? endEdge(s) : startEdge(s + 1);
        if (!near2(border))
            return -1;
        int hit = s;
        // The border of a hidden line that may not be opened counts for the visible line before
        // it. If that yields no other line, -2 ends both searches.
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
    // Frozen lines are searched first, so a hit there wins over a scrolled line at the same place.
    if (frozen) {
        const int lastFrozen = cols ? scroller.FrozenRightCol() : scroller.FrozenBottomRow();
        const int firstFrozen = cols ? scroller.FrozenLeftCol() : scroller.FrozenTopRow();
        const int from = qMin(LastOfHiddenRunAfter(along, lastFrozen), count - 1);
        for (int s = from; s >= qMax(0, firstFrozen - 1) && found == -1; --s)
            found = test(s);
    }
    if (found == -1) {
        const int lastShown = cols ? scroller.RightCol() : scroller.BottomRow();
        const int firstShown = cols ? scroller.LeftCol() : scroller.TopRow();
        // One line beyond the shown ones is tested at each end: with 10 columns and 3 to 7 shown,
        // columns 8 down to 2. Going backwards makes the highest line win where several borders
        // coincide.
        const int from = qMin(lastShown + 1, count - 1);
        for (int s = from; s >= qMax(0, firstShown - 1) && found == -1; --s)
            found = test(s);
    }
    if (found < 0)
        return false;

    // At a border where 0-pixel lines sit, grabbing after it pulls the last
    // of them open again; before it resizes the line that shows.
    const int edge = endEdge(found);
    // The distance is tested again because found may be a visible line before the one whose border
    // matched.
    if (near2(edge))
        found = LineAtClosedBorder(along, found, count, pos, edge, hiddenSizing);
    bool canChange = true;
    // The handler gets the final line and may refuse it. UpdateCursor calls BorderAt as well, so
    // the event is raised when the pointer merely passes over a border, not just when a drag
    // starts.
    const TSizeChangeEvent &before =
        cols ? Sheet().Events().OnBeforeColumnWidthChange : Sheet().Events().OnBeforeRowHeightChange;
    if (before)
        before(Sheet().Sender(), found, canChange);
    if (!canChange)
        return false;
    line = found;
    return true;
}

// --- the drag-scroll timer

void TGridMouse::DragScrollTick()
{
    // The flag keeps a tick from starting inside another, as scrolling and event handlers may run
    // an event loop. Without the focus a tick does nothing, but the timer goes on.
    if (m_dragScrollBusy || !m_view->Widget().hasFocus())
        return;
    const QPoint point = CursorPos();
    // Both axes must be under the threshold to wait: from (50, 50), a pointer at (52, 52) does
    // nothing yet, one at (53, 50) starts the selection.
    if (m_dragStartPoint != QPoint(-1, -1) && qAbs(point.x() - m_dragStartPoint.x()) < DragThreshold &&
        qAbs(point.y() - m_dragStartPoint.y()) < DragThreshold)
        return;
    m_dragScrollBusy = true;
    // The destructor clears the busy flag on each of the returns below.
    struct TDone
    {
        bool &Flag;
        ~TDone() { Flag = false; }
    } done{m_dragScrollBusy};
    // The threshold applies once per drag; afterwards the pointer may come back to the start and
    // shrink the selection.
    m_dragStartPoint = QPoint(-1, -1);

    TGridSelection &selection = m_view->CellSelection();
    TGridScroller &scroller = m_view->Scroller();
    const TMouseState state = selection.MouseState();
    // The timer stops itself when the button came up without a release reaching the grid.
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
    if (Sheet().FrozenRowCount() > 0 && point.y() > m_lastTickPoint.y() &&
        m_lastTickPoint.y() <= BottomEdge(m_view->CellRect(Sheet().GetFixRowCount() - 1, 0)) &&
        Sheet().GetFixRowCount() < scroller.TopRow()) {
        // With 2 frozen rows and top row 9, row 2 is brought back first. m_lastTickPoint stays as
        // it was on this return, so later ticks repeat the test until the top row is down to the
        // first scrolling one.
        scroller.ScrollCellIntoView(Sheet().GetFixRowCount(), 0);
        return;
    }
    if (Sheet().FrozenColCount() > 0 && point.x() > m_lastTickPoint.x() &&
        m_lastTickPoint.x() <= RightEdge(m_view->CellRect(0, Sheet().GetFixColCount() - 1)) &&
        Sheet().GetFixColCount() < scroller.LeftCol()) {
        scroller.ScrollCellIntoView(0, Sheet().GetFixColCount());
        return;
    }
    // The selection is not extended to a fixed cell outside design mode; the drag goes on when the
    // pointer leaves it.
    if (cell && cell->GetFixCell() && !Sheet().GetDesignMode())
        return;
    // The selection is updated when the drag reaches another cell. The scrolling below runs on
    // each tick, so a pointer resting at the edge keeps the sheet moving.
    if (row != selection.DragCellRow() || col != selection.DragCellCol()) {
        selection.SetDragCell(row, col);
        selection.DragSelectTo(cell, row, col);
        if (Sheet().GetGridType() != gtInvoice)
            m_view->InvalidateTitleBars();
    }

    const QRect r = m_view->CellRect(row, col);
    const int h = scroller.ScrollPos(TScrollBarKind::Horz);
    const int v = scroller.ScrollPos(TScrollBarKind::Vert);
    const int leftCol = scroller.LeftCol();
    const int topRow = scroller.TopRow();
    // Scrolls to the cell and one column further. With h = 300, the cell's left at 40, the area's
    // left at 60 and a left column of 80, the new position is 300 + 40 - 60 - 80 = 200.
    if (r.left() < scroller.ScrollAreaLeft() && h > 0)
        scroller.SetScrollPosition(h + r.left() - scroller.ScrollAreaLeft() - Sheet().ColWidth(leftCol),
                                   TScrollBarKind::Horz);
    if (r.top() < scroller.ScrollAreaTop() && v > 0)
        scroller.SetScrollPosition(v + r.top() - scroller.ScrollAreaTop() - Sheet().RowHeight(topRow),
                                   TScrollBarKind::Vert);
    // The second condition stops the scrolling once the cell's left edge has reached the left
    // space; a cell wider than the view would otherwise be pushed out of sight.
    if (RightEdge(r) > scroller.ClientWidth() && r.left() > Sheet().GetLeftSpace())
        scroller.SetScrollPosition(RightEdge(r) + Sheet().ColWidth(leftCol) + h - scroller.ClientWidth(),
                                   TScrollBarKind::Horz);
    if (BottomEdge(r) > scroller.ClientHeight() && r.top() > Sheet().GetTopSpace())
        scroller.SetScrollPosition(BottomEdge(r) + Sheet().RowHeight(topRow) + v - scroller.ClientHeight(),
                                   TScrollBarKind::Vert);
    m_lastTickPoint = point;
    // The position is read back and compared, so a tick that moved nothing causes no scroll.
    if (scroller.ScrollPos(TScrollBarKind::Horz) != h)
        scroller.Scroll(TScrollBarKind::Horz, TScrollCode::Resync);
    if (scroller.ScrollPos(TScrollBarKind::Vert) != v)
        scroller.Scroll(TScrollBarKind::Vert, TScrollCode::Resync);
}

// --- the cursor

void TGridMouse::UpdateCursor(QPoint point)
{
    // A sizing drag keeps its split cursor wherever the pointer is, and a drag selection shows the
    // default one. Otherwise borders are tested in the order StartBorderSizing uses, so the cursor
    // announces what a press would begin.
    TGridSelection &selection = m_view->CellSelection();
    const TMouseState state = selection.MouseState();
    TCursor cursor = crDefault;
    if (state == TMouseState::SizingRow) {
        cursor = crVSplitCursor;
    } else if (state == TMouseState::SizingCol) {
        cursor = crHSplitCursor;
    } else if (state == TMouseState::Idle || state == TMouseState::RangeSelected) {
        int line = -1;
        if (Sheet().HasOption(vgoColSizing) && BorderAt(TAxisKind::Cols, point, line)) {
            cursor = crHSplitCursor;
        } else if (Sheet().HasOption(vgoRowSizing) && BorderAt(TAxisKind::Rows, point, line)) {
            cursor = crVSplitCursor;
        } else {
            int row = -1;
            int col = -1;
            const TCellInfo *cell = selection.CellAtPointExact(point, row, col);
            // Called before the test for a cell, so the hint also learns when the pointer is over
            // none.
            m_view->UpdateCellHint(point, row, col, cell);
            if (row != -1 && col != -1) {
                const QRect rect = m_view->CellSpanRect(row, col);
                // A link shows the hand in place of the cell's own cursor.
                if (cell)
                    cursor = cell->GetCellType() == ctHyperLink ? TCursor(crHandPointCursor) : cell->GetCursor();
                else
                    cursor = Sheet().DefaultCellType(row, col) == ctHyperLink ? TCursor(crHandPointCursor) : crDefault;
                m_view->FireSetCursor(row, col, rect, point, cursor);
                if (Sheet().Events().OnGetCellData) {
                    TCellData &data = Sheet().GetPaintCellData();
                    // The data object belongs to the sheet and is used again for other cells;
                    // without clearing, a cursor assigned for an earlier cell would show here.
                    data.Clear();
                    Sheet().Events().OnGetCellData(Sheet().Sender(), row, col, data);
                    // This comes after FireSetCursor, so a cursor assigned by OnGetCellData has
                    // the last word.
                    if (data.IsAssigned(cdCursor))
                        cursor = data.Cursor;
                }
            }
        }
    }
    m_view->Widget().setCursor(ShapeOf(cursor));
}
