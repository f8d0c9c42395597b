#pragma once

#include <QLine>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <Qt>

#include <functional>
#include <memory>
#include <vector>

#include "model/SheetAxis.h"
#include "sheet/InteractionView.h"

class Canvas;
class QMouseEvent;
class TCellInfo;
class THintPanel;

// Cursor numbers of the cells' Cursor property (the window system's cursor
// identifiers), as far as the sheet uses them itself.
enum : qint16 {
    crCrossCursor = -3,
    crHSplitCursor = -14,
    crVSplitCursor = -15,
    crHandPointCursor = -21,
};

// The control's own pointer events that the mouse raises.
enum class TMouseAct : quint8 { Down, Move, Up };

// What the mouse needs of the view it serves beyond what every input concern
// reaches: what only the control has: the whole merged span of a cell as it
// shows, its repaints, the focus look put back, the comment balloon and its
// own pointer events. The control's side lives with its input code
// (VorGrid_Interaction.cpp).
class IMouseView : public IInteractionView
{
public:
    virtual QRect CellSpanRect(int row, int col) const = 0;
    virtual void InvalidateClientRect(const QRect &rect) = 0;
    // Both title bars repaint (a drag selection moved).
    virtual void InvalidateTitleBars() = 0;
    virtual void DrawFocusCell() = 0;
    // The control or a widget inside it (its editor) has the focus.
    virtual bool IsActiveControl() const = 0;
    // True when (row, col) may not be edited; also for an invalid cell.
    virtual bool IsReadOnlyAt(int row, int col) = 0;
    // The pointer rests at point over (row, col): the comment balloon.
    virtual void UpdateCellHint(QPoint point, int row, int col, const TCellInfo *cell) = 0;
    // The control's own events: OnMouseDown, OnMouseMove, OnMouseUp; OnClick
    // or OnDblClick; OnSetCursor, which may change cursor.
    virtual void FireMouse(TMouseAct act, Qt::MouseButton button, Qt::KeyboardModifiers shift, QPoint point) = 0;
    virtual void FireClick(bool isDouble) = 0;
    virtual void FireSetCursor(int row, int col, const QRect &rect, QPoint point, qint16 &cursor) = 0;
};

// Everything the sheet does with the mouse: pressing a cell (moving the
// current cell with the cell events, starting a drag selection, toggling
// check boxes and radio items, opening the editor), dragging a selection
// with the 20 ms drag-scroll timer, panning when multi-selection is off,
// resizing rows and columns by their borders with a size tip, putting a
// cell reference into a formula being typed, opening hyperlinks, double
// clicks and the cursor over cells.
//
// Client pixels throughout.
class TGridMouse
{
public:
    // Where the pointer is and whether its left button is down, asked by
    // the drag-scroll tick; tests put their own.
    struct TPointerProbe
    {
        std::function<QPoint()> CursorPos;    // client pixels
        std::function<bool()> LeftButtonDown; // the physical button
    };
    // Opens a hyperlink's target; answers whether it did.
    using TUrlOpener = std::function<bool(const QUrl &url)>;

    explicit TGridMouse(std::unique_ptr<IMouseView> view);
    ~TGridMouse();
    TGridMouse(const TGridMouse &) = delete;
    TGridMouse &operator=(const TGridMouse &) = delete;

    // Every sheet opens links through this (default: the desktop's URL
    // opener). Only http, https and mailto targets ever reach it.
    static void SetUrlOpener(TUrlOpener opener);
    void SetPointerProbe(TPointerProbe probe);
    QPoint CursorPos() const;
    bool LeftButtonDown() const;

    // --- the grid's mouse events
    void MousePress(QMouseEvent *event, bool isDouble);
    void MouseMove(QMouseEvent *event);
    void MouseRelease(QMouseEvent *event);
    // A click, the pointer at cursor (client pixels) when it comes.
    void Click(QPoint cursor);
    // True when it fitted a column (the press goes no further then).
    bool DblClick();
    // An editor's press soon after the grid's own press that opened it (the
    // second press of that double click) counts as the double click; the
    // recorded time is used up either way.
    static bool IsSecondPressOfOpeningClick(qint64 &clickTime, qint64 pressTime);
    // The cursor for the pointer at point.
    void UpdateCursor(QPoint point);

    // --- borders
    // The column whose right border (the row whose bottom border) the point
    // grabs; false when none, or OnBeforeColumnWidthChange
    // (OnBeforeRowHeightChange) refuses it.
    bool BorderAt(TAxisKind axis, QPoint point, int &line);

    // --- sizing
    // Starts dragging the row or column border at point, as a press on it
    // does; false when the point grabs no border. keepDraggedHeight stops the
    // dragged row's cell from fitting its text until the release.
    bool StartBorderSizing(QPoint point, bool keepDraggedHeight);
    // Ends a border drag begun on a title bar at point, applying the size.
    void EndBorderSizing(QPoint point, Qt::MouseButton button);
    // Ends a border drag without applying it.
    void CancelSizing();
    // The sizing line as drawn now (client pixels); false without one.
    bool SizingLine(QLine &line) const;
    // Draws the sizing line while a border is dragged (the paint code calls
    // it over the cells).
    void PaintOverlay(Canvas &canvas) const;
    THintPanel *EnsureHintPanel();
    THintPanel *HintPanel() const;
    QString WidthTipText(int pixels) const;
    QString HeightTipText(int pixels) const;

    // --- the drag-scroll timer
    void DragScrollTick();
    bool DragScrollTimerActive() const { return m_dragTimer.isActive(); }

    // --- hyperlinks
    // Opens the link of a position: the cell's text as OnGetText gives it,
    // when it names an http, https or mailto target.
    void OpenLink(int row, int col);
    static bool IsOpenableUrl(const QUrl &url);

    // --- state
    QPoint PressPoint() const { return m_pressPoint; }
    QPoint DragStartPoint() const { return m_dragStartPoint; }
    bool ClickedCurrent() const { return m_clickedCurrent; }
    int ClickedIndex() const { return m_clickedIndex; }

private:
    // The press on a cell (T, its object or nil, its index).
    void CellPress(QMouseEvent *event, int row, int col);
    void FormulaPick(int row, int col);
    // The radio item under y (client pixels) in the cell's content box, as
    // the marks are painted; -1 outside the box. Below the last item it
    // names no item.
    int RadioItemAt(const TCellInfo *cell, int y) const;
    // A cell flips or changes its radio item, with OnChange and OnUpdateData;
    // a click below the items changes nothing.
    void ToggleCheck(TCellInfo *cell);
    void ChooseRadioItem(TCellInfo *cell, int y);
    // Whether a position without a cell object may not be edited.
    bool ReadOnlyWithoutObject(int row, int col);
    void StartDrag(int row, int col, QPoint point);
    void MoveSizingLine(QPoint to);
    QLine SizingLineAt(QPoint point) const;
    void ShowSizeTip(const QString &text);
    // Cells whose AutoHeight a row resize switched off get it back (with
    // the new height as their least one when applied), then are forgotten.
    void RestoreAutoHeight(bool applied, int height);
    void FireMouseDown(QMouseEvent *event);
    // The current cell is the title of a group header row (the header's
    // level is the current column + 1); its group opens or closes.
    bool CurrentCellHeadsGroup() const;
    void ToggleCurrentGroup();
    TSheetModel &Sheet() const { return m_view->Model(); }

    std::unique_ptr<IMouseView> m_view;
    QPointer<THintPanel> m_hintPanel;
    int m_mouseDownRow = -1;
    int m_mouseDownCol = -1;
    bool m_mousePressed = false;
    bool m_panArmed = false;
    int m_panScrollH = 0;
    int m_panScrollV = 0;
    QPoint m_panPressPoint;
    QPoint m_pressPoint{-1, -1};
    QPoint m_dragStartPoint{-1, -1};
    QPoint m_lastTickPoint;
    QPoint m_sizingLinePoint{-1, -1};
    bool m_clickedCurrent = false;
    int m_clickedIndex = -1;
    bool m_dragScrollBusy = false;
    bool m_leftClicked = false; // a left press whose release is a click
    QTimer m_dragTimer;
    TPointerProbe m_probe;
    // (row, col) of the cells whose AutoHeight the current row resize
    // switched off.
    std::vector<QPoint> m_autoHeightCells;
};
