#pragma once

#include "model/GridTypes.h"
#include "model/ObserverList.h"

// Hears the changes of a sheet selection. Each call reports a change already
// made, once per operation (an operation that moves the current cell and
// changes the range in several steps reports once, at its end).
class TSelectionListener
{
public:
    virtual ~TSelectionListener() = default;
    // The current cell moved away from (oldRow, oldCol) (-1: there was none).
    virtual void CurrentCellChanged(int /*oldRow*/, int /*oldCol*/) {}
    // What Selection() answers changed; old is what it answered before.
    virtual void SelectionChanged(const TGridRange & /*old*/) {}
};

// The current cell and the selected range of one view of a sheet: the view
// owns one and moves it (with the sheet's cell events, which this object
// knows nothing of); the inspector, the designer's commands and the data
// services follow it through listeners. No widget, no model: positions only.
//
// The current cell is a row, a column and their cell-list index (-1, -1, -1
// without one); a structural change may keep them apart for a moment, and
// the view puts them in step again. Ranges are inclusive; a range whose Top
// is -1 is none.
//
// Thread contract: the user-interface thread. A paint on worker threads
// reads the view's copy of it (TPaintView), never this object.
class TSheetSelection
{
public:
    TSheetSelection() = default;
    TSheetSelection(const TSheetSelection &) = delete;
    TSheetSelection &operator=(const TSheetSelection &) = delete;

    int CurrentRow() const { return m_currentRow; }
    int CurrentCol() const { return m_currentCol; }
    int CurrentIndex() const { return m_currentIndex; }
    bool HasCurrentCell() const { return m_currentRow >= 0 && m_currentCol >= 0; }
    // The selected range, and the range a drag shows while it runs.
    const TGridRange &Selected() const { return m_selected; }
    const TGridRange &Dragged() const { return m_drag; }
    bool Dragging() const { return m_dragging; }
    // The range being dragged while a drag runs, else the selected range.
    TGridRange Selection() const { return m_dragging ? m_drag : m_selected; }
    // Inside Selection().
    bool IsSelected(int row, int col) const;
    // Inside the selected range (a running drag aside).
    bool InSelected(int row, int col) const;

    // --- changes; listeners hear at the end of the outermost change scope,
    // or at once outside any
    void SetCurrent(int row, int col, int index);
    void SetCurrentPosition(int row, int col);
    void SetCurrentRow(int row);
    void SetCurrentCol(int col);
    // The index alone (nothing is reported: the position is what others see).
    void SetCurrentIndex(int index);
    void SetSelected(const TGridRange &range);
    void SetDrag(bool dragging, const TGridRange &range);
    // No current cell, no range, no drag.
    void Clear();

    // Gathers the changes of one operation into one report per kind.
    class TChange
    {
    public:
        explicit TChange(TSheetSelection &selection);
        ~TChange();
        TChange(const TChange &) = delete;
        TChange &operator=(const TChange &) = delete;

    private:
        TSheetSelection &m_selection;
    };

    void AddListener(TSelectionListener *listener) { m_listeners.Add(listener); }
    void RemoveListener(TSelectionListener *listener) { m_listeners.Remove(listener); }

private:
    // Reports what changed since the outermost change began.
    void Settle();

    int m_currentRow = -1;
    int m_currentCol = -1;
    int m_currentIndex = -1;
    TGridRange m_selected;
    TGridRange m_drag;
    bool m_dragging = false;

    // The state as the listeners last heard it.
    int m_heardRow = -1;
    int m_heardCol = -1;
    TGridRange m_heardSelection;
    int m_changeDepth = 0;
    TObserverList<TSelectionListener> m_listeners;
};
