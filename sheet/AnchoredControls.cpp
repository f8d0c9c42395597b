/*
 * Keeps charts, OLE objects and other child widgets of a grid tied to cells. Each control has a
 * TInnerControl holding an anchor cell and a pixel offset, and watching the control's events;
 * Reposition turns the anchor into a position, and AnchorAt turns a position into an anchor. Line
 * insertions, removals and moves only change the anchors' numbers, and a control whose cell is
 * gone gets a new anchor from where it stands at its next Reposition. Charts and OLE objects are
 * deleted by the lists here, embedded controls are only let go. Widgets that others add to the
 * grid are collected and anchored later from the event loop, and m_addingControl keeps the
 * controls created here out of that path.
 */
#include "sheet/AnchoredControls.h"

#include <QEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QMetaObject>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWidget>

#include "model/CellInfo.h"
#include "platform/Prompts.h"
#include "sheet/GridEditing.h"
#include "sheet/GridMouse.h"
#include "sheet/InplaceEditor.h"
#include "sheet/SizeTip.h"
#include "sheet/VorGrids.h"

namespace {

// The grip band along the edges of a control without its own hit test.
constexpr int GripBand = 5;
// A control sized by its grips keeps both bands.
constexpr int GripMinSide = GripBand * 2;

// The static inside the function is built at its first use, so a factory may be registered while
// other source files still run their static initialisers.
TAnchoredControls::TChartFactory &ChartFactory()
{
    static TAnchoredControls::TChartFactory factory;
    return factory;
}

TAnchoredControls::TOleFactory &OleFactory()
{
    static TAnchoredControls::TOleFactory factory;
    return factory;
}

// Run by each TAnchoredControls as it is constructed; a setup added later does not reach grids
// that already exist.
std::vector<TAnchoredControls::TGridSetup> &GridSetups()
{
    static std::vector<TAnchoredControls::TGridSetup> setups;
    return setups;
}

// What a press at point (control pixels) grabs: a side or corner on the
// band, the whole control inside it with Ctrl (Caption), else nothing of
// the grip's (Client: the control's own press).
HitTest GripHit(const QWidget &control, QPoint point, bool ctrl)
{
    return ResizeHitTestAt(point, control.size(), GripBand, ctrl);
}

// A corner belongs to two sides: TopLeft answers true here and in GripsTop, so dragging it changes
// both edges.
bool GripsLeft(HitTest hit)
{
    return hit == HitTest::Left || hit == HitTest::TopLeft || hit == HitTest::BottomLeft;
}

bool GripsRight(HitTest hit)
{
    return hit == HitTest::Right || hit == HitTest::TopRight || hit == HitTest::BottomRight;
}

bool GripsTop(HitTest hit)
{
    return hit == HitTest::Top || hit == HitTest::TopLeft || hit == HitTest::TopRight;
}

bool GripsBottom(HitTest hit)
{
    return hit == HitTest::Bottom || hit == HitTest::BottomLeft || hit == HitTest::BottomRight;
}

// The geometry a grip drag of delta (pixels) gives a control that stood at
// from: a side follows the pointer while the opposite side stays, down to
// GripMinSide; Caption moves the whole control.
QRect GrippedGeometry(const QRect &from, HitTest hit, QPoint delta)
{
    QRect geometry = from;
    if (hit == HitTest::Caption) {
        geometry.translate(delta);
        return geometry;
    }
    // QRect::right() is the last pixel inside. From left 100 and width 50 right() is 149, so the
    // left edge stops at 149 + 1 - 10 = 140; a drag of +60 asks for 160, gets 140, and the width
    // ends at exactly 10.
    if (GripsLeft(hit))
        geometry.setLeft(qMin(from.left() + delta.x(), from.right() + 1 - GripMinSide));
    // Here the left edge stays and only the width changes: 50 wide with a drag of -45 would leave
    // 5, so it becomes 10.
    if (GripsRight(hit))
        geometry.setWidth(qMax(GripMinSide, from.width() + delta.x()));
    if (GripsTop(hit))
        geometry.setTop(qMin(from.top() + delta.y(), from.bottom() + 1 - GripMinSide));
    if (GripsBottom(hit))
        geometry.setHeight(qMax(GripMinSide, from.height() + delta.y()));
    return geometry;
}

bool HasCells(const TCustomVorGrid &grid)
{
    return grid.GetRows() > 0 && grid.GetCols() > 0;
}

} // namespace

// --- one anchor

TInnerControl::TInnerControl(TAnchoredControls &owner, QWidget *control, QPoint point)
    : m_owner(owner), m_grid(owner.Grid()), m_control(control)
{
    // The anchor is set from the wanted point first, as Reposition then moves the control to it.
    AnchorAt(point);
    m_repositioning = true;
    // Qt hides a widget that is given a new parent, so a control taken over here does not pass the
    // visibility test for the focus below until it is shown again.
    if (control->parentWidget() != &m_grid)
        control->setParent(&m_grid);
    Reposition();
    m_repositioning = false;
    if (control->isVisible() && control->isEnabled() && control->focusPolicy() != Qt::NoFocus)
        control->setFocus(Qt::OtherFocusReason);
    // Installed last, so the moves and focus changes above do not pass through eventFilter.
    control->installEventFilter(this);
}

TInnerControl::~TInnerControl()
{
    // The widget may already be gone, which empties the guarded pointer. It is never deleted here;
    // that is left to the owner's lists.
    if (m_control)
        m_control->removeEventFilter(this);
}

// Changes numbers only; the control moves at the next Reposition.
void TInnerControl::SetAnchor(int row, int col, int offsetX, int offsetY)
{
    m_anchorRow = row;
    m_anchorCol = col;
    m_offsetX = offsetX;
    m_offsetY = offsetY;
}

// Finds the cell under a point of the grid and keeps the distance from the cell's top-left corner.
// With no cell there the anchor becomes -1, -1 and the old offsets stay.
void TInnerControl::AnchorAt(QPoint point)
{
    int row = -1;
    int col = -1;
    TCellInfo *cell = HasCells(m_grid) ? m_grid.CellAtPoint(point, row, col) : nullptr;
    if (row < 0 || col < 0) {
        SetAnchor(-1, -1, m_offsetX, m_offsetY);
        return;
    }
    // A cell hidden under a merge is replaced by the merge's master, so the offset is measured
    // from the visible block.
    if (cell && !cell->IsShownCell() && !m_grid.IsInvalidCell(cell->GetMergeMasterRow(), cell->GetMergeMasterCol())) {
        row = cell->GetMergeMasterRow();
        col = cell->GetMergeMasterCol();
    }
    const QRect span = m_grid.CellSpanRect(row, col);
    // A point at (130, 45) over a cell whose span starts at (100, 40) gives the offsets 30 and 5,
    // which Reposition adds back to wherever that span lies later.
    SetAnchor(row, col, point.x() - span.left(), point.y() - span.top());
}

void TInnerControl::Reposition()
{
    if (!m_control || !HasCells(m_grid))
        return;
    // An anchor lost through removed lines or cleared cells is found anew from the control's
    // present place. If that yields no valid cell either, the control stays where it is.
    if (m_grid.IsInvalidCell(m_anchorRow, m_anchorCol)) {
        const int oldRow = m_anchorRow;
        const int oldCol = m_anchorCol;
        const int oldX = m_offsetX;
        const int oldY = m_offsetY;
        AnchorAt(m_control->pos());
        if (m_anchorRow < 0) // nothing under the control: the anchor stays
            SetAnchor(oldRow, oldCol, oldX, oldY);
        if (m_grid.IsInvalidCell(m_anchorRow, m_anchorCol))
            return;
    }
    const QRect span = m_grid.CellSpanRect(m_anchorRow, m_anchorCol);
    const QPoint target(span.left() + m_offsetX, span.top() + m_offsetY);
    // The old value is put back rather than false, because the constructor calls this with the
    // flag already set.
    const bool wasRepositioning = m_repositioning;
    m_repositioning = true;
    if (m_control->pos() != target)
        m_control->move(target);
    // Below the title bars and the editors, which are raised over it.
    m_control->lower();
    m_repositioning = wasRepositioning;
}

void TInnerControl::MoveTo(QPoint point)
{
    if (!m_control)
        return;
    m_grid.RedrawOldFocusCell();
    // Keeps eventFilter from anchoring on the move event. The anchor is set by hand below, which
    // also works when the point equals the present position and Qt sends no event.
    m_repositioning = true;
    m_control->move(point);
    m_repositioning = false;
    AnchorAt(point);
}

// Mostly only watches and returns false, so the control still gets its events; true comes only
// from GripEvent, for mouse events that belong to a grip drag.
bool TInnerControl::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_control)
        return false;
    switch (event->type()) {
    case QEvent::Move:
        if (!m_repositioning) {
            // The user (or the program) moved the control: it belongs to the
            // cell under its new top-left now.
            AnchorAt(m_control->pos());
            m_grid.BringTitlePanelsToFront();
        }
        break;
    case QEvent::FocusOut:
        m_control->update();
        break;
    case QEvent::MouseButtonPress: {
        auto *press = static_cast<QMouseEvent *>(event);
        // A press on a control that can take the focus leaves the grid without a current row. This
        // happens before the grips are tried, so it also applies to a press that starts a drag.
        if ((press->button() == Qt::LeftButton || press->button() == Qt::RightButton) &&
            m_control->focusPolicy() != Qt::NoFocus && m_control->isEnabled()) {
            m_grid.RedrawOldFocusCell();
            m_grid.SetCurrentRow(-1);
            m_grid.BringTitlePanelsToFront();
        }
        // A locked control, or one with its own hit test, gets all its mouse events untouched.
        if (!m_nativeHitTest && !m_locked)
            return GripEvent(event);
        break;
    }
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
        if (!m_nativeHitTest && !m_locked)
            return GripEvent(event);
        break;
    default:
        break;
    }
    return false;
}

// A drag runs from a left press on the band to the next release. m_gripHit holds what was grabbed,
// and Client means that no drag is under way.
bool TInnerControl::GripEvent(QEvent *event)
{
    auto *mouse = static_cast<QMouseEvent *>(event);
    // Screen coordinates, because the control moves under the pointer during the drag and its own
    // coordinates would shift with it.
    const QPoint global = mouse->globalPosition().toPoint();
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (mouse->button() != Qt::LeftButton)
            return false;
        m_gripHit = GripHit(*m_control, mouse->position().toPoint(), mouse->modifiers().testFlag(Qt::ControlModifier));
        if (m_gripHit == HitTest::Client)
            return false;
        // Each move is worked out from this start point and start geometry, not from the last
        // step. A drag past the smallest size and back therefore brings the edge under the pointer
        // again.
        m_gripPress = global;
        m_gripGeometry = m_control->geometry();
        return true;
    case QEvent::MouseMove:
        if (m_gripHit == HitTest::Client)
            return false;
        // If this changes the top-left corner, the resulting move event reaches eventFilter with
        // m_repositioning off and re-anchors the control. Dragging only the right or bottom edge
        // leaves the anchor as it was.
        m_control->setGeometry(GrippedGeometry(m_gripGeometry, m_gripHit, global - m_gripPress));
        return true;
    case QEvent::MouseButtonRelease: {
        // A release is swallowed only if its press was, so the control sees presses and releases
        // in pairs.
        const bool wasGrip = m_gripHit != HitTest::Client;
        m_gripHit = HitTest::Client;
        return wasGrip;
    }
    default:
        return false;
    }
}

// --- the lists

void TAnchoredControls::SetChartFactory(TChartFactory factory)
{
    // Shared by all grids. An empty factory brings back the plain frame of MakePlainChart.
    ChartFactory() = std::move(factory);
}

void TAnchoredControls::SetOleFactory(TOleFactory factory)
{
    OleFactory() = std::move(factory);
}

void TAnchoredControls::AddGridSetup(TGridSetup setup)
{
    // Empty setups are dropped here, as the constructor calls each entry without testing it.
    if (setup)
        GridSetups().push_back(std::move(setup));
}

QWidget *MakePlainChart(TCustomVorGrid &grid)
{
    auto *chart = new QFrame(&grid);
    chart->setFrameShape(QFrame::Box);
    chart->setAutoFillBackground(true);
    chart->resize(240, 160);
    return chart;
}

TAnchoredControls::TAnchoredControls(TCustomVorGrid &grid) : m_grid(grid)
{
    for (const TGridSetup &setup : GridSetups())
        setup(grid);
}

TAnchoredControls::~TAnchoredControls()
{
    // The grid frees its charts and OLE objects; other controls stay with
    // whoever made them (the grid's own child list deletes them later).
    m_embedded.clear();
    FreeCharts();
    ClearOleObjects();
}

// Compares addresses only and never touches the object, so it can be asked about one that is being
// destroyed. Answers -1 when the control is in none of the entries.
int TAnchoredControls::IndexIn(const TAnchors &list, const QObject *control)
{
    for (int i = int(list.size()) - 1; i >= 0; --i) {
        if (list[size_t(i)]->Control() == control)
            return i;
    }
    return -1;
}

int TAnchoredControls::ChartIndex(const QWidget *chart) const
{
    return IndexIn(m_charts, chart);
}

int TAnchoredControls::EmbeddedControlIndex(const QWidget *control) const
{
    return IndexIn(m_embedded, control);
}

int TAnchoredControls::OleObjectIndex(const QWidget *control) const
{
    return IndexIn(m_ole, control);
}

// Creates the anchor and appends it to the list. The constructor may reparent the control to the
// grid, and while the flag is set ChildAdded ignores the new child, which would otherwise be
// queued as an embedded control.
TInnerControl *TAnchoredControls::Anchor(TAnchors &list, QWidget *control, QPoint point)
{
    m_addingControl = true;
    auto anchor = std::make_unique<TInnerControl>(*this, control, point);
    m_addingControl = false;
    list.push_back(std::move(anchor));
    // The list holds pointers to the anchors, so this one stays valid when the list grows, until
    // its entry is erased.
    return list.back().get();
}

// An empty name is never refused. For a name already in use the user is told here, and the callers
// only have to give up.
bool TAnchoredControls::NameRefused(const QString &name)
{
    if (name.isEmpty() || !TCustomVorGrid::ComponentNameExists(&m_grid, name))
        return false;
    m_grid.GridMessageBox(QStringLiteral("名为 %1 的组件已经存在").arg(name), QStringLiteral("提示"),
                          MB_OK | MB_ICONINFORMATION);
    return true;
}

QWidget *TAnchoredControls::AddChart(const QString &name, int x, int y, bool locked)
{
    // Asked before the chart is made, so a refusal leaves nothing to delete.
    if (NameRefused(name))
        return nullptr;
    // The factory gets the grid and may make the chart its child at once; the flag keeps that
    // child out of the pending list.
    m_addingControl = true;
    QWidget *chart = ChartFactory() ? ChartFactory()(m_grid) : MakePlainChart(m_grid);
    m_addingControl = false;
    if (!chart)
        return nullptr;
    if (!name.isEmpty())
        chart->setObjectName(name);
    TCustomVorGrid::MarkGridOwned(chart);
    // A factory may hand back a chart that is already anchored; it is then moved and its lock
    // updated, without a second anchor.
    if (const int index = ChartIndex(chart); index >= 0) {
        m_charts[size_t(index)]->SetLocked(locked);
        MoveChart(chart, x, y);
        return chart;
    }
    TInnerControl *anchor = Anchor(m_charts, chart, QPoint(x, y));
    anchor->SetLocked(locked);
    anchor->SetNativeHitTest(false);
    // The constructor does not always bring the chart to (x, y): a grid without cells moves
    // nothing, and where no cell lies under the point the anchor may come from the chart's old
    // position. The move and the new anchor settle both on the point asked for.
    chart->move(x, y);
    anchor->AnchorAt(QPoint(x, y));
    chart->show();
    return chart;
}

void TAnchoredControls::MoveChart(QWidget *chart, int x, int y)
{
    const int index = ChartIndex(chart);
    if (index >= 0)
        m_charts[size_t(index)]->MoveTo(QPoint(x, y));
}

QWidget *TAnchoredControls::GetChart(int index) const
{
    return index >= 0 && index < ChartCount() ? m_charts[size_t(index)]->Control() : nullptr;
}

TInnerControl *TAnchoredControls::ChartAnchor(int index) const
{
    return index >= 0 && index < ChartCount() ? m_charts[size_t(index)].get() : nullptr;
}

// Each entry leaves the list before its chart is deleted, since the deletion can come back through
// ChildRemoved, which searches and erases from the same list. A chart already destroyed leaves a
// null pointer, which delete accepts.
void TAnchoredControls::FreeCharts()
{
    while (!m_charts.empty()) {
        QPointer<QWidget> chart = m_charts.back()->Control();
        m_charts.pop_back();
        delete chart.data();
    }
}

void TAnchoredControls::AddEmbeddedControl(QWidget *control, int x, int y, bool nativeHitTest)
{
    if (!control)
        return;
    // Adding a control again does not duplicate it: it takes the new hit test setting and moves to
    // the new place.
    if (const int index = EmbeddedControlIndex(control); index >= 0) {
        m_embedded[size_t(index)]->SetNativeHitTest(nativeHitTest);
        MoveEmbeddedControl(control, x, y);
        return;
    }
    Anchor(m_embedded, control, QPoint(x, y))->SetNativeHitTest(nativeHitTest);
}

void TAnchoredControls::MoveEmbeddedControl(QWidget *control, int x, int y)
{
    for (const auto &anchor : m_embedded) {
        if (anchor->Control() == control) {
            anchor->MoveTo(QPoint(x, y));
            return;
        }
    }
}

QWidget *TAnchoredControls::GetEmbeddedControl(int index) const
{
    return index >= 0 && index < EmbeddedControlCount() ? m_embedded[size_t(index)]->Control() : nullptr;
}

TInnerControl *TAnchoredControls::EmbeddedAnchor(int index) const
{
    return index >= 0 && index < EmbeddedControlCount() ? m_embedded[size_t(index)].get() : nullptr;
}

void TAnchoredControls::ClearEmbeddedControls()
{
    // Drops the anchors and their event filters only; the widgets remain where they are, as
    // children of the grid.
    m_embedded.clear();
}

// Places the object's top-left corner on that of the cell's span, so its anchor offsets start at
// 0.
QWidget *TAnchoredControls::InsertOleObject(int row, int col, const QString &name, bool showDialog)
{
    if (m_grid.IsInvalidCell(row, col))
        return nullptr;
    const QRect span = m_grid.CellSpanRect(row, col);
    return InsertOleObjectAt(span.left(), span.top(), name, showDialog);
}

QWidget *TAnchoredControls::InsertOleObjectAt(int x, int y, const QString &name, bool showDialog)
{
    // The name is tested before the factory runs, so the user does not go through a dialog for a
    // name that is then refused.
    if (NameRefused(name) || !OleFactory())
        return nullptr;
    m_addingControl = true;
    QWidget *object = OleFactory()(m_grid, showDialog);
    m_addingControl = false;
    if (!object) // no services, or the user cancelled the dialog
        return nullptr;
    if (!name.isEmpty())
        object->setObjectName(name);
    TCustomVorGrid::MarkGridOwned(object);
    TInnerControl *anchor = Anchor(m_ole, object, QPoint(x, y));
    // An OLE object offers move and size grips unless told otherwise.
    anchor->SetNativeHitTest(false);
    object->move(x, y);
    anchor->AnchorAt(QPoint(x, y));
    object->show();
    return object;
}

QWidget *TAnchoredControls::GetOleObject(int index) const
{
    return index >= 0 && index < OleObjectCount() ? m_ole[size_t(index)]->Control() : nullptr;
}

TInnerControl *TAnchoredControls::OleAnchor(int index) const
{
    return index >= 0 && index < OleObjectCount() ? m_ole[size_t(index)].get() : nullptr;
}

// The first object in list order that has the focus itself; focus in a child widget of the object
// does not count.
int TAnchoredControls::FocusedOleObjectIndex() const
{
    for (int i = 0; i < OleObjectCount(); ++i) {
        QWidget *object = m_ole[size_t(i)]->Control();
        if (object && object->hasFocus())
            return i;
    }
    return -1;
}

void TAnchoredControls::DeleteOleObject(int index)
{
    if (index < 0 || index >= OleObjectCount())
        return;
    QPointer<QWidget> object = m_ole[size_t(index)]->Control();
    m_ole.erase(m_ole.begin() + index);
    // The focus goes to the grid while the object still exists, since it cannot be asked after the
    // deletion.
    if (object && object->hasFocus() && m_grid.isEnabled())
        m_grid.setFocus(Qt::OtherFocusReason);
    delete object.data();
}

void TAnchoredControls::ClearOleObjects()
{
    while (!m_ole.empty()) {
        QPointer<QWidget> object = m_ole.back()->Control();
        m_ole.pop_back();
        delete object.data();
    }
}

// --- the grid's side

void TAnchoredControls::RepositionAll()
{
    // The order decides what lies on top: each Reposition lowers its control beneath all the
    // others, so the charts, done last, end up below the embedded controls, and those below the
    // OLE objects. Within a list a later entry ends up below an earlier one.
    for (TAnchors *list : {&m_ole, &m_embedded, &m_charts}) {
        for (const auto &anchor : *list)
            anchor->Reposition();
    }
    m_grid.BringTitlePanelsToFront();
}

// Repaints at once the controls of the chosen kinds that overlap the current cell's span. Both
// rectangles are in the grid's coordinates, so they can be compared directly.
void TAnchoredControls::RefreshOverCurrentCell(bool charts, bool embedded, bool ole)
{
    const int row = m_grid.GetCurrentRow();
    const int col = m_grid.GetCurrentCol();
    if (m_grid.IsInvalidCell(row, col))
        return;
    const QRect cell = m_grid.CellSpanRect(row, col);
    const auto refresh = [&](const TAnchors &list) {
        for (const auto &anchor : list) {
            QWidget *control = anchor->Control();
            if (control && control->geometry().intersects(cell))
                control->repaint();
        }
    };
    if (charts)
        refresh(m_charts);
    if (embedded)
        refresh(m_embedded);
    if (ole)
        refresh(m_ole);
}

// Tells the grid's own children from those to be anchored: marked widgets, separate windows,
// scroll bars, the hint panel and the cell editors. FlushPending passes over whatever answers true
// here.
bool TAnchoredControls::IsGridPart(QWidget *widget) const
{
    if (widget->property("vorGridOwned").toBool() || widget->isWindow() || qobject_cast<QScrollBar *>(widget))
        return true;
    if (widget == static_cast<QWidget *>(m_grid.Mouse().HintPanel()))
        return true;
    for (TEditorKind kind : {TEditorKind::List, TEditorKind::Rich, TEditorKind::Memo}) {
        IInplaceEditor *editor = m_grid.Editing().Editor(kind);
        if (editor && editor->Widget() == widget)
            return true;
    }
    return false;
}

void TAnchoredControls::ChildAdded(QObject *child)
{
    if (m_addingControl || !child->isWidgetType())
        return;
    // The child is still being constructed: it is looked at once control is
    // back in the event loop, when its class and properties are complete.
    m_pending.push_back(QPointer<QWidget>(static_cast<QWidget *>(child)));
    // One queued call serves all the children added before it runs.
    if (!m_flushQueued) {
        m_flushQueued = true;
        // The grid can be destroyed before the call arrives, so it is held by a guarded pointer
        // and the anchors are reached through it, not through this object.
        QMetaObject::invokeMethod(
            &m_grid,
            [grid = QPointer<TCustomVorGrid>(&m_grid)] {
                if (grid)
                    grid->Anchored().FlushPending();
            },
            Qt::QueuedConnection);
    }
}

void TAnchoredControls::FlushPending()
{
    // Cleared first, so that a child added during the loop below queues a new call.
    m_flushQueued = false;
    std::vector<QPointer<QWidget>> pending;
    // The loop works on its own copy, because anchoring a control can add to or erase from
    // m_pending.
    pending.swap(m_pending);
    for (const QPointer<QWidget> &widget : pending) {
        // Since it was noted, the widget may have been deleted, given another parent or marked as
        // the grid's own.
        if (!widget || widget->parentWidget() != &m_grid || IsGridPart(widget))
            continue;
        // It may also have been anchored by a direct call in the meantime, and must not get a
        // second anchor.
        if (IndexIn(m_embedded, widget) >= 0 || IndexIn(m_charts, widget) >= 0 || IndexIn(m_ole, widget) >= 0)
            continue;
        // Anchored where it already stands, with the grips of GripEvent switched on.
        AddEmbeddedControl(widget, widget->x(), widget->y(), false);
    }
    m_grid.BringTitlePanelsToFront();
}

// Erases the anchor of the control from the first list that has it and says whether there was one.
// The control itself is not deleted.
bool TAnchoredControls::Forget(const QObject *control)
{
    for (TAnchors *list : {&m_ole, &m_embedded, &m_charts}) {
        const int index = IndexIn(*list, control);
        if (index >= 0) {
            list->erase(list->begin() + index);
            return true;
        }
    }
    return false;
}

void TAnchoredControls::ChildRemoved(QObject *child)
{
    // A control that is destroyed or reparented takes its anchor with it;
    // its QPointer is already cleared when it is being destroyed, so the
    // anchor lists are also searched for emptied entries.
    if (!Forget(child)) {
        for (TAnchors *list : {&m_ole, &m_embedded, &m_charts}) {
            std::erase_if(*list, [](const std::unique_ptr<TInnerControl> &anchor) { return !anchor->Control(); });
        }
    }
    // Children still waiting to be anchored are dropped as well, together with entries whose
    // widget is already gone.
    std::erase_if(m_pending, [child](const QPointer<QWidget> &w) { return !w || w.data() == child; });
}

// --- lines under the anchors

void TAnchoredControls::TellObservingControls(const std::function<void(TSheetObserver &)> &call)
{
    // The controls only read the sheet when told; none is freed meanwhile,
    // but the walk holds guarded pointers all the same.
    std::vector<QPointer<QWidget>> controls;
    // Embedded controls are not told, only charts and OLE objects. The pointers are copied first,
    // so a call that changes the lists does not upset the walk.
    for (TAnchors *list : {&m_charts, &m_ole}) {
        for (const auto &anchor : *list)
            controls.emplace_back(anchor->Control());
    }
    for (const QPointer<QWidget> &control : controls) {
        // The cast gives null both for a control that is gone and for one that does not observe
        // the sheet.
        if (auto *observer = dynamic_cast<TSheetObserver *>(control.data()))
            call(*observer);
    }
}

void TAnchoredControls::SheetDamaged(const TSheetDamage &damage)
{
    TellObservingControls([&](TSheetObserver &o) { o.SheetDamaged(damage); });
}

void TAnchoredControls::LinesInserted(TAxisKind axis, int first, int count)
{
    for (TAnchors *list : {&m_ole, &m_embedded, &m_charts}) {
        for (const auto &anchor : *list) {
            int row = anchor->AnchorRow();
            int col = anchor->AnchorCol();
            // A reference to whichever of the two numbers the axis concerns, so the same code
            // serves rows and columns.
            int &line = axis == TAxisKind::Rows ? row : col;
            if (line >= first)
                line += count;
            anchor->SetAnchor(row, col, anchor->OffsetX(), anchor->OffsetY());
        }
    }
    TellObservingControls([&](TSheetObserver &o) { o.LinesInserted(axis, first, count); });
}

// The anchors are brought up to date before the observers are told, as in LinesInserted and
// LinesMoved.
void TAnchoredControls::LinesRemoved(TAxisKind axis, int first, int count)
{
    for (TAnchors *list : {&m_ole, &m_embedded, &m_charts}) {
        for (const auto &anchor : *list) {
            int row = anchor->AnchorRow();
            int col = anchor->AnchorCol();
            int &line = axis == TAxisKind::Rows ? row : col;
            if (line >= first + count)
                line -= count;
            else if (line >= first) // its cell went: re-anchored from under the control
                row = col = -1;
            anchor->SetAnchor(row, col, anchor->OffsetX(), anchor->OffsetY());
        }
    }
    TellObservingControls([&](TSheetObserver &o) { o.LinesRemoved(axis, first, count); });
}

void TAnchoredControls::LinesMoved(TAxisKind axis, int from, int count, int to)
{
    for (TAnchors *list : {&m_ole, &m_embedded, &m_charts}) {
        for (const auto &anchor : *list) {
            int row = anchor->AnchorRow();
            int col = anchor->AnchorCol();
            int &line = axis == TAxisKind::Rows ? row : col;
            // An anchor without a cell holds -1 and must keep it, as that is what makes Reposition
            // look for a new one.
            if (line >= 0)
                TSheetModel::AdjustIndexForMove(from, count, to, line);
            anchor->SetAnchor(row, col, anchor->OffsetX(), anchor->OffsetY());
        }
    }
    TellObservingControls([&](TSheetObserver &o) { o.LinesMoved(axis, from, count, to); });
    // Unlike insertion and removal, a move repositions the controls right here, after the
    // observers were told.
    RepositionAll();
}

void TAnchoredControls::CellsCleared()
{
    // Freeing every cell frees the sheet's charts and OLE objects with them
    // (a template being read brings its own); other controls lose their
    // anchors and are re-anchored from under them.
    FreeCharts();
    ClearOleObjects();
    // The offsets are kept but no longer count once Reposition finds a new cell, which sets them
    // afresh.
    for (const auto &anchor : m_embedded)
        anchor->SetAnchor(-1, -1, anchor->OffsetX(), anchor->OffsetY());
}

// For callers that have only a screen point and no mouse event: the Ctrl state is asked from the
// system at this moment, whereas GripEvent takes it from the event itself.
HitTest ResizeHitTest(const QWidget *control, const QPoint &screenPoint, int band)
{
    const bool ctrlDown = QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier;
    return ResizeHitTestAt(control->mapFromGlobal(screenPoint), control->size(), band, ctrlDown);
}
