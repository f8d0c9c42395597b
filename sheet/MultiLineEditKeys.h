#pragma once

#include <QChar>
#include <QRect>

#include <functional>

class QKeyEvent;
class QWidget;
class TCustomVorGrid;

// What the multi-line in-place editors (rich text and memo) share: their key
// rules, which differ from the one-line editor's in that lines are moved
// through inside the editor, and their window handling over a cell.
namespace MultiLineEdit {

// Where the caret stands, as the navigation keys test it.
struct TCaret
{
    bool AtRight = false;
    bool AtLeft = false;
};

// The key-down part of a key press: true when the key went to the grid or
// was dropped. Up, Down, PgUp and PgDn always stay in the editor.
bool HandleNavigationKey(TCustomVorGrid &grid, QKeyEvent *event, const TCaret &caret, bool canModify,
                         const std::function<void()> &deselect);

// The character part: the grid's KeyPress first; true when the character may
// reach the editor (Enter included: it breaks the line).
bool AllowCharacter(TCustomVorGrid &grid, QKeyEvent *event, QChar key, bool canModify, bool directInput);

// The editor's window over rect (grid client pixels): shown, raised, and
// given the focus when the grid has it. An empty rect hides the window.
void ShowOver(TCustomVorGrid &grid, QWidget &window, const QRect &rect);
// Hides the window; the cell under it shows again and the grid takes back
// the focus the editor had.
void Hide(TCustomVorGrid &grid, QWidget &window);

} // namespace MultiLineEdit
