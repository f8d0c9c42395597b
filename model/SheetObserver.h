#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <climits>

#include "model/GridTypes.h"
#include "model/SheetAxis.h"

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
        Highlight,      // each view's focus look: its current cell, or its selection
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

// The in-place editors a view may hold open over a cell, as far as the cells
// care: a one-line editor (plain, with a button or drop-down, or with spin
// buttons), the memo, or the rich-text editor.
enum class TOpenEditorKind : quint8 { None, Line, Memo, Rich };

// What of a cell an open in-place editor shows, changed by a setter.
enum class TEditedProperty : quint8 { Text, BackColor, MaxLength, PasswordChar, WordWrap, Font, Mask };

// Every cell of a sheet, however large it grows.
inline constexpr TGridRange EveryCell{0, 0, INT_MAX, INT_MAX};

// Listens to one sheet model; a model has any number of listeners, the views
// that show it among them. Every call but the two announcements and the
// editor's questions reports a change already made; a listener must not
// change the model from inside it.
// A listener may remove itself or others (and destroy what it removed):
// those are not called again by the same notification.
//
// Thread contract: the user-interface thread only.
class TSheetObserver
{
public:
    virtual ~TSheetObserver() = default;

    // Announcements, before a change: the sheet is about to change under the
    // cells of `cells` (EveryCell: anywhere); a view with an in-place editor
    // open over one of them commits it and closes it first.
    virtual void EditsEnding(const TGridRange & /*cells*/) {}
    // The sheet is about to change where a view shows its focus look (an
    // update bracket opens, a line changes size): the view takes it off.
    virtual void FocusLookLeaving() {}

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

    // --- the in-place editor of a view that told the sheet where it is open
    // (TSheetModel::SetOpenEditor); asked and told of no other view.
    // A value of (row, col) that the editor over it shows changed: the editor
    // shows the cell's value now. A new text is also the edit's starting
    // text, so that the commit keeps it.
    virtual void EditedCellChanged(int /*row*/, int /*col*/, TEditedProperty /*property*/) {}
    // Questions, answered while the editor over (row, col) shows: the text
    // it holds now (rich text as plain text), and its content as RTF.
    virtual bool EditorTextOf(int /*row*/, int /*col*/, QString & /*text*/) { return false; }
    virtual bool EditorRtfOf(int /*row*/, int /*col*/, QByteArray & /*rtf*/) { return false; }
};
