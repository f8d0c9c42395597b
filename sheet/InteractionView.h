#pragma once

#include <QRect>

class QWidget;
class TGridEditing;
class TGridScroller;
class TGridSelection;
class TSheetModel;

// What each input concern of the control (its keyboard, its mouse) reaches:
// the control's widget (focus, cursor, coordinates, children), the sheet,
// the view's selection, scroller and editing, where a cell shows and the
// focus look. Each concern's own interface adds what only it asks.
class IInteractionView
{
public:
    virtual ~IInteractionView() = default;
    virtual QWidget &Widget() = 0;
    virtual TSheetModel &Model() = 0;
    virtual TGridSelection &CellSelection() = 0;
    virtual TGridScroller &Scroller() = 0;
    virtual TGridEditing &Editing() = 0;
    // Client rectangle of a cell; empty for a hidden or invalid one.
    virtual QRect CellRect(int row, int col) const = 0;
    virtual void RedrawOldFocusCell() = 0;
};
