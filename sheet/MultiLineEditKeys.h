#pragma once

#include <QChar>
#include <QRect>

#include <QTextCursor>

#include <functional>

class QKeyEvent;
class QString;
class QWidget;
class TCellInfo;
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

// Feeds text to press as key presses, so typed text passes the same rules as
// keys do ("\r", "\n" as Enter, "\b" as Backspace).
void TypeTextAsKeys(const QString &text, const std::function<void(QKeyEvent *)> &press);

// A read-only cell and a cell whose length limit is negative take no edits;
// an editor bound to no cell takes them.
bool CanModifyCell(TCustomVorGrid &grid, TCellInfo *cell);

// Caret moves shared by the QTextEdit and QPlainTextEdit editors.
template <class TEdit>
void MoveCaretToEnd(TEdit &edit)
{
    QTextCursor cursor = edit.textCursor();
    cursor.movePosition(QTextCursor::End);
    edit.setTextCursor(cursor);
}
template <class TEdit>
void MoveCaretTo(TEdit &edit, QPoint viewportPoint)
{
    edit.setTextCursor(edit.cursorForPosition(viewportPoint));
}

} // namespace MultiLineEdit
