#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

#include "model/SheetObserver.h"
#include "model/UnitRoutines.h"

class Canvas;
class QWidget;
class TAnchoredControls;
class TCustomVorGrid;

// The resize hit test (ResizeHitTestAt) of a widget at a point of the screen,
// Ctrl as the keyboard holds it now.
HitTest ResizeHitTest(const QWidget *control, const QPoint &screenPoint, int band);

// A control over the sheet that can draw itself onto any canvas (a printed
// page, a preview, a recording): charts and OLE objects. dest is in canvas
// pixels; the control is laid out at dest's size divided by the scale, the
// size it has on the screen.
class IAnchoredDrawing
{
public:
    virtual ~IAnchoredDrawing() = default;
    virtual void DrawOn(Canvas &canvas, const QRect &dest, double scaleX, double scaleY) const = 0;
};

// The anchor of one control that floats over the grid: the cell it belongs
// to and its offset from the top-left corner of that cell's span (client
// pixels). It watches its control: a move made by the user re-anchors it to
// the cell under the control's new top-left, a press leaves the grid without
// a current cell, and, unless the control keeps its own hit test, a 5-pixel
// band along the control's edges sizes it by the side or corner grabbed,
// and a press further in moves it while Ctrl is held.
class TInnerControl : public QObject
{
public:
    // Anchored at the cell under point (client pixels).
    TInnerControl(TAnchoredControls &owner, QWidget *control, QPoint point);
    // Stops watching the control.
    ~TInnerControl() override;

    QWidget *Control() const { return m_control; }
    int AnchorRow() const { return m_anchorRow; }
    int AnchorCol() const { return m_anchorCol; }
    int OffsetX() const { return m_offsetX; }
    int OffsetY() const { return m_offsetY; }
    void SetAnchor(int row, int col, int offsetX, int offsetY);
    bool NativeHitTest() const { return m_nativeHitTest; }
    void SetNativeHitTest(bool on) { m_nativeHitTest = on; }
    bool Locked() const { return m_locked; }
    void SetLocked(bool on) { m_locked = on; }
    bool Repositioning() const { return m_repositioning; }

    // The cell under point (its merge master) becomes the anchor, with the
    // offset from its span; -1/-1 when the grid has no cells.
    void AnchorAt(QPoint point);
    // Puts the control at its anchor (an invalid anchor is first taken
    // from under the control).
    void Reposition();
    // Moves the control to point itself and anchors it there.
    void MoveTo(QPoint point);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The edge grip of a control without its own hit test.
    bool GripEvent(QEvent *event);

    TAnchoredControls &m_owner;
    TCustomVorGrid &m_grid;
    QPointer<QWidget> m_control;
    int m_anchorRow = -1;
    int m_anchorCol = -1;
    int m_offsetX = 0;
    int m_offsetY = 0;
    bool m_repositioning = false;
    bool m_nativeHitTest = true;
    bool m_locked = false;
    // A grip drag: what the press grabbed (Client: no drag), the press point
    // (global) and the geometry then.
    HitTest m_gripHit = HitTest::Client;
    QPoint m_gripPress;
    QRect m_gripGeometry;
};

// The controls a grid holds over its cells, in three lists: charts, OLE
// objects and any other embedded control. The grid owns the anchors, the
// charts and the OLE objects; other embedded controls belong to whoever put
// them there. Anchors follow their cells through inserted, removed and moved
// lines; the controls are put back at their anchors after every change of
// the view (scrolling, sizes, layout).
class TAnchoredControls : public TSheetObserver
{
public:
    // Makes the control of a new chart, parented to the grid (the data
    // services install theirs; by default a plain chart area).
    using TChartFactory = std::function<QWidget *(TCustomVorGrid &grid)>;
    // Makes an OLE container parented to the grid; with showDialog it first
    // lets the user choose the object, nil when cancelled. None by default:
    // no OLE object can be inserted.
    using TOleFactory = std::function<QWidget *(TCustomVorGrid &grid, bool showDialog)>;
    static void SetChartFactory(TChartFactory factory);
    static void SetOleFactory(TOleFactory factory);
    // Run for every grid made from now on, once its model stands (the
    // services put their template-chunk readers and writers there).
    using TGridSetup = std::function<void(TCustomVorGrid &grid)>;
    static void AddGridSetup(TGridSetup setup);

    explicit TAnchoredControls(TCustomVorGrid &grid);
    ~TAnchoredControls() override;
    TAnchoredControls(const TAnchoredControls &) = delete;
    TAnchoredControls &operator=(const TAnchoredControls &) = delete;

    TCustomVorGrid &Grid() const { return m_grid; }
    // Set while the grid parents a control itself: that insertion is not an
    // embedded control of its own.
    bool AddingControl() const { return m_addingControl; }

    // --- charts
    // Nil, after telling the user, when a component of that name exists.
    QWidget *AddChart(const QString &name, int x, int y, bool locked);
    void MoveChart(QWidget *chart, int x, int y);
    int ChartIndex(const QWidget *chart) const;
    int ChartCount() const { return int(m_charts.size()); }
    QWidget *GetChart(int index) const;
    TInnerControl *ChartAnchor(int index) const;
    void FreeCharts();

    // --- other embedded controls
    void AddEmbeddedControl(QWidget *control, int x, int y, bool nativeHitTest);
    void MoveEmbeddedControl(QWidget *control, int x, int y);
    int EmbeddedControlCount() const { return int(m_embedded.size()); }
    QWidget *GetEmbeddedControl(int index) const;
    TInnerControl *EmbeddedAnchor(int index) const;
    int EmbeddedControlIndex(const QWidget *control) const;
    void ClearEmbeddedControls();

    // --- OLE objects
    QWidget *InsertOleObject(int row, int col, const QString &name, bool showDialog);
    QWidget *InsertOleObjectAt(int x, int y, const QString &name, bool showDialog);
    int OleObjectCount() const { return int(m_ole.size()); }
    QWidget *GetOleObject(int index) const;
    TInnerControl *OleAnchor(int index) const;
    int OleObjectIndex(const QWidget *control) const;
    int FocusedOleObjectIndex() const;
    void DeleteOleObject(int index);
    void ClearOleObjects();

    // --- the grid's side
    // Every control back at its anchor.
    void RepositionAll();
    // Repaints the controls of the lists (charts, embedded, OLE) that
    // overlap the current cell.
    void RefreshOverCurrentCell(bool charts, bool embedded, bool ole);
    // A child widget was put into the grid: unless it is one of the grid's
    // own parts it is anchored once control is back in the event loop (or
    // at FlushPending).
    void ChildAdded(QObject *child);
    void FlushPending();
    // A control left the grid (or is being destroyed): its anchor goes.
    void ChildRemoved(QObject *child);

    // Lines moved under the anchors. Charts and OLE objects that observe
    // the sheet (series taken from cells) hear of every change through
    // these, after their anchors moved; freeing all cells frees them too.
    void SheetDamaged(const TSheetDamage &damage) override;
    void LinesInserted(TAxisKind axis, int first, int count) override;
    void LinesRemoved(TAxisKind axis, int first, int count) override;
    void LinesMoved(TAxisKind axis, int from, int count, int to) override;
    void CellsCleared() override;

private:
    using TAnchors = std::vector<std::unique_ptr<TInnerControl>>;
    static int IndexIn(const TAnchors &list, const QObject *control);
    // A new anchor, the grid parenting the control when needed.
    TInnerControl *Anchor(TAnchors &list, QWidget *control, QPoint point);
    bool NameRefused(const QString &name);
    // Takes the control's anchor out of every list; true when one was there.
    bool Forget(const QObject *control);
    bool IsGridPart(QWidget *widget) const;
    // Calls `call` for every chart and OLE object that observes the sheet.
    void TellObservingControls(const std::function<void(TSheetObserver &)> &call);

    TCustomVorGrid &m_grid;
    TAnchors m_charts;
    TAnchors m_embedded;
    TAnchors m_ole;
    std::vector<QPointer<QWidget>> m_pending;
    bool m_addingControl = false;
    bool m_flushQueued = false;
};

// The chart area the grid makes when no chart services are installed.
QWidget *MakePlainChart(TCustomVorGrid &grid);
