#pragma once

#include <QRect>
#include <QtGlobal>

#include "model/GridTypes.h"
#include "model/SheetAxis.h"

class QWidget;

// The four sides of a cell (or of its merged span, or of the whole table).
enum class TCellSide : quint8 { Left, Top, Right, Bottom };

// A part of the sheet that must be drawn again. Cells and lines are sheet
// positions, not pixels: whoever shows the sheet turns them into its own
// rectangles.
struct TSheetDamage
{
    enum class TKind : quint8 {
        Cell,           // the merged span of (Row, Col)
        Range,          // Range, inclusive; may reach past a sheet that shrank
        RowsFrom,       // row Row and everything below it
        ColsFrom,       // column Col and everything right of it
        Whole,          // the whole sheet
        ColumnTitleBar, // the column-title bar
        TableEdge,      // the strip just outside the table on Side, along the cells of Range
    };

    TSheetDamage() = default;
    explicit TSheetDamage(TKind kind) : Kind(kind) {}

    TKind Kind = TKind::Whole;
    int Row = -1;
    int Col = -1;
    TGridRange Range;
    TCellSide Side = TCellSide::Left;
};

// What changed in the layout of the sheet; whoever shows it recomputes what
// depends on it.
enum class TLayoutChange : quint8 {
    // Sizes of the page or its lines: scroll ranges, what is in view, page
    // lines and anchored objects follow.
    Extent,
    // The grid type, the spaces around the page, the title bars or the
    // frozen lines changed: the scroll position starts again at the top-left.
    ScrollOrigin,
    // The title bars are placed again (after an update bracket closed).
    TitleBars,
};

// Listens to one sheet model. Every call reports a change already made; a
// listener must not change the model from inside it.
class TSheetObserver
{
public:
    virtual ~TSheetObserver() = default;

    virtual void SheetDamaged(const TSheetDamage & /*damage*/) {}
    // Lines count .. count + n - 1 were inserted (their cells are new) or
    // removed along the axis.
    virtual void LinesInserted(TAxisKind /*axis*/, int /*first*/, int /*count*/) {}
    virtual void LinesRemoved(TAxisKind /*axis*/, int /*first*/, int /*count*/) {}
    // Lines from .. from + count - 1 moved along the axis to `to` (the block
    // ends at `to` when it moved forward, starts there when it moved back;
    // TSheetModel::AdjustIndexForMove maps every line).
    virtual void LinesMoved(TAxisKind /*axis*/, int /*from*/, int /*count*/, int /*to*/) {}
    // Every cell object went (counts may have changed too).
    virtual void CellsCleared() {}
    virtual void LayoutChanged(TLayoutChange /*change*/) {}
    virtual void OptionsChanged(TVorGridOptions /*before*/, TVorGridOptions /*after*/) {}
};

// The one control that shows a model and holds what only it knows: the
// current cell, the selection, the in-place editor and the scroll position.
// A model without a view answers as a sheet nobody looks at: no current cell,
// no selection, no editor.
class TSheetView : public TSheetObserver
{
public:
    virtual int CurrentRow() const { return -1; }
    virtual int CurrentCol() const { return -1; }
    virtual TGridRange Selection() const { return TGridRange(); }
    virtual bool EditorMode() const { return false; }
    // Commits and closes the in-place editor, if one is open.
    virtual void HideEditor() {}
    // Takes the focus look off the cell that shows it before the sheet
    // changes under it.
    virtual void RedrawOldFocusCell() {}
    // Owner of message boxes about this sheet; nil without a window.
    virtual QWidget *DialogParent() { return nullptr; }
};
