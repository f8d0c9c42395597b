#pragma once

#include <QPoint>
#include <QRect>

#include "model/GridTypes.h"
#include "model/SheetAxis.h"
#include "model/SheetSelection.h"

class TCellInfo;
class TGridScroller;
class TSheetModel;

// What the selection needs of the view it belongs to, and nothing more: the
// sheet it shows, where cells lie in its client area (client pixels, right
// and bottom excluded), the scroller that keeps its visible range, and what
// moving the current cell asks of it.
class ISelectionView
{
public:
    virtual TSheetModel &Model() = 0;
    virtual const TSheetModel &Model() const = 0;
    virtual TGridScroller &Scroller() = 0;
    virtual const TGridScroller &Scroller() const = 0;
    // The first scrolling row and column in view.
    virtual int GetTopRow() const = 0;
    virtual int GetLeftCol() const = 0;
    virtual QRect CellRect(int row, int col) const = 0;
    virtual QRect CellSpanRect(int row, int col) const = 0;
    virtual QRect ClientRect() const = 0;
    virtual bool InvalidateClientRect(const QRect &rect, bool erase = false) = 0;

    // What a move asks of the view: the editor committed and closed before
    // the current cell leaves, opened where the options want it; the focus
    // look taken off the old cell and put on the new one; the view's hook
    // on entering; whether a position may be edited as the view sees it.
    virtual void HideEditor() = 0;
    virtual void BeginEdit() = 0;
    virtual void RedrawOldFocusCell() = 0;
    virtual void DrawFocusCell() = 0;
    virtual void CellEntered() = 0;
    virtual bool IsReadOnlyAt(int row, int col) = 0;

protected:
    ~ISelectionView() = default;
};

// The four orders in which the next enterable cell is sought: along the
// start's row and on through the following (Next) or preceding (Left) rows,
// or along its column and on through the preceding (Above) or following
// (Below) columns.
enum class TCellSearch : quint8 { Next, Left, Above, Below };

// What the mouse is doing with the sheet.
enum class TMouseState : quint8 {
    Idle = 0,
    SizingRow = 1,     // a row border is dragged
    SizingCol = 2,     // a column border is dragged
    DragSelecting = 3, // a drag selection runs
    RangeSelected = 4, // a range has been selected
};

// The current cell and the selection of a sheet control: the current cell
// (a row and a column, -1 when there is none) and at most one selected range,
// moving the current cell with the cell events (OnLeaveCell,
// OnBeforeEnterCell, which may refuse, OnAfterEnterCell), the order in which
// the next enterable cell is sought, selecting a range widened until it cuts
// no merged range, whole-row selection, the drag selection with its
// incremental repaint, and the hit tests that turn a client point into a
// cell.
//
// Ranges are inclusive; -1 in Top means none. The moving operations set the
// cell-list index first and derive the row and column from it again.
class TGridSelection
{
public:
    explicit TGridSelection(ISelectionView &view);

    // --- state: the current cell and the ranges live in the selection
    // object that others observe
    TSheetSelection &State() { return m_state; }
    const TSheetSelection &State() const { return m_state; }
    int CurrentRow() const { return m_state.CurrentRow(); }
    int CurrentCol() const { return m_state.CurrentCol(); }
    int CurrentIndex() const { return m_state.CurrentIndex(); }
    bool HasValidCurrentCell() const;
    TMouseState MouseState() const { return m_mouseState; }
    void SetMouseState(TMouseState state) { m_mouseState = state; }
    // The range being dragged while DragSelectTo runs, else the selected
    // range; four -1 when nothing is selected.
    TGridRange GetSelection() const;
    TGridRange SelectedRange() const { return m_state.Selected(); }
    // Inside the selected range (the range being dragged aside).
    bool InSelection(int row, int col) const;
    // Inside GetSelection (the range being dragged while a drag runs).
    bool IsSelected(int row, int col) const;
    int SelStartRow() const { return m_selStartRow; }
    int SelStartCol() const { return m_selStartCol; }
    int SelEndRow() const { return m_selEndRow; }
    int SelEndCol() const { return m_selEndCol; }
    void SetSelEnd(int row, int col)
    {
        m_selEndRow = row;
        m_selEndCol = col;
    }
    int SizingRow() const { return m_sizingRow; }
    int SizingCol() const { return m_sizingCol; }
    void SetSizingRow(int row) { m_sizingRow = row; }
    void SetSizingCol(int col) { m_sizingCol = col; }
    int DragAnchorRow() const { return m_dragAnchorRow; }
    int DragAnchorCol() const { return m_dragAnchorCol; }
    int DragCellRow() const { return m_dragCellRow; }
    int DragCellCol() const { return m_dragCellCol; }
    bool DragRangeActive() const { return m_state.Dragging(); }
    // Cell last painted with the focus look, -1 none.
    int FocusCellIndex() const { return m_focusCellIndex; }
    void SetFocusCellIndex(int index) { m_focusCellIndex = index; }

    // --- plain changes, no events (the operations below raise them)
    // (row, col) current; ignored outside the sheet.
    void SetCurrentQuiet(int row, int col);
    // The current cell from the index (a row outside the sheet gives none).
    void SetCurrentIndex(int index);
    // The row and column alone, or the index alone (structural changes keep
    // them in step themselves).
    void SetCurrentPosition(int row, int col) { m_state.SetCurrentPosition(row, col); }
    void SetCurrentIndexOnly(int index) { m_state.SetCurrentIndex(index); }
    void SetDragCell(int row, int col)
    {
        m_dragCellRow = row;
        m_dragCellCol = col;
    }
    void SetSelectedQuiet(const TGridRange &range) { m_state.SetSelected(range); }
    // No current cell, no selection, every drag and mouse field reset.
    void Reset();
    // Starts a drag selection at (row, col): anchor, painted range, drag
    // cell and both range corners.
    void StartDrag(int row, int col);
    // The anchor, drag cell and painted range forgotten (a drag released on
    // its own anchor cell).
    void ForgetDrag();
    // SizingCol .. PaintedLeft := -1.
    void ResetMouseBlock();

    // --- events of a move
    // Asks OnBeforeEnterCell; true when the cell may be entered.
    bool AskBeforeEnter(int row, int col);
    // OnAfterEnterCell for the current cell, then the editor when
    // vgoAlwaysShowEditor opens it, then CurrentCellSettled.
    void FireAfterEnter();
    // OnAfterEnterCell alone.
    void FireAfterEnterOnly();
    // Whoever shows the field behind the current cell (the data services'
    // picture and memo viewer) follows it.
    void CurrentCellSettled();

    // --- moving the current cell
    void SetCurrentRow(int row);
    void SetCurrentCol(int col);
    void SetCurrentCell(int row, int col);
    void MoveToNextCell();
    void RefreshCurrentCell();
    // Searches for the next enterable cell in one order; row and col change
    // only on success.
    bool FindCell(TCellSearch order, int &row, int &col);
    // Whether (row, col) may be entered from the cell the search started at
    // (startIndex); reports the candidate's master for a covered cell.
    // forward: a search that runs ahead in its order, which must never go
    // back to a merge master behind its start.
    bool IsCandidate(int row, int col, int startRow, int startCol, bool forward, bool columnOrder, int &outRow,
                     int &outCol);

    // --- ranges
    void SelectRange(int row1, int col1, int row2, int col2);
    void UpdateRowSelect();
    void ClearSelection();
    void ClearSelectionRepaint();
    void DragSelectTo(TCellInfo *cell, int row, int col);
    QRect GetSelectionRect() const;
    QRect RangeRect(int top, int left, int bottom, int right) const;

    // --- lookups
    bool IsCellEnterable(int index, bool askEvent);
    // Moves the current cell off a row or column that does not show onto
    // the next one that does (and onto its merge master).
    void NormalizeCurrentCell(bool updateIndex);
    bool SameSpan(int indexA, int indexB) const;
    // The span rectangle of a position (a covered cell at its master's), or
    // its cell rectangle without a cell object.
    QRect PositionSpanRect(int row, int col) const;

    // --- hit tests (client points)
    TCellInfo *CellAtPoint(QPoint point, int &row, int &col) const;
    TCellInfo *CellAtPointExact(QPoint point, int &row, int &col) const;
    bool RowColAtPoint(QPoint point, int &row, int &col) const;
    // The row (column) at a point clamped into the sheet as RowColAtPoint
    // clamps it, whether or not any column (row) shows; -1 when no line of
    // that axis shows.
    int LineAtPoint(TAxisKind axis, QPoint point) const;
    // CellAtPoint that creates the cell object when missing.
    TCellInfo *GetCellAtPoint(QPoint point);

private:
    enum class TClamp : quint8 { Clamp, Exact, NoNearFirst };
    TCellInfo *HitTest(QPoint point, int &row, int &col, TClamp clamp) const;
    // The point moved into the sheet, between its first cell's left and top
    // edges and its last cell's right and bottom edges.
    QPoint ClampToSheet(QPoint point) const;
    // The line at a client coordinate of its axis: among the frozen lines
    // first, then among all; never a line that does not show.
    int LineAtCoordinate(TAxisKind axis, int pos) const;
    // The event-raising move of SetCurrentCell and MoveToNextCell; repaint
    // the whole control instead of the selection when wholeRepaint.
    void MoveCurrentTo(int row, int col, bool wholeRepaint);
    // The repaint of a changed drag highlight, over the cells that show.
    void RepaintDragChange(const TGridRange &from, const TGridRange &to);

    TSheetModel &Sheet() { return m_view.Model(); }
    const TSheetModel &Sheet() const { return m_view.Model(); }

    ISelectionView &m_view;
    TSheetSelection m_state;
    TMouseState m_mouseState = TMouseState::Idle;
    // The mouse block: reset together by ClearSelection.
    int m_sizingCol = -1;
    int m_sizingRow = -1;
    int m_dragAnchorRow = -1;
    int m_dragAnchorCol = -1;
    TGridRange m_painted; // the range last painted as selected during a drag
    int m_dragCellRow = -1;
    int m_dragCellCol = -1;
    int m_selStartRow = -1;
    int m_selStartCol = -1;
    int m_selEndRow = -1;
    int m_selEndCol = -1;
    int m_focusCellIndex = -1;
};
