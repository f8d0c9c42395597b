#pragma once

#include <QByteArray>
#include <QRect>
#include <QString>

#include "model/SheetObserver.h"
#include "platform/Color.h"

class QWidget;
class TCustomVorGrid;

// The three editor slots of a sheet: the one-line editors (the plain
// editor, and the editors with a drop-down, a button or spin buttons), the
// rich-text editor and the memo.
enum class TEditorKind : quint8 { List = 0, Rich = 1, Memo = 2 };

// The editor classes a slot may hold: the list slot the list editor (one
// line, with a button or drop-down) or the spin editor; a cell whose type
// needs another class than the slot holds gets a new editor.
enum class TEditorClass : quint8 { List, Spin, Rich, Memo };

// What the sheet asks of every in-place editor. An editor is a widget laid
// over one cell of its grid (its bound cell, -1 and -1 when unbound); the
// grid loads it from the cell, shows and moves it, writes its content back
// into the cell (at once while the user types, and when the edit ends) and
// hides it. Keys the editor does not use go back to the grid.
class IInplaceEditor
{
public:
    virtual ~IInplaceEditor() = default;

    virtual QWidget *Widget() = 0;
    virtual TEditorKind Kind() const = 0;

    // --- the bound cell
    virtual int EditRow() const = 0;
    virtual int EditCol() const = 0;
    virtual void Bind(int row, int col) = 0;
    void Unbind() { Bind(-1, -1); }
    bool IsBound() const { return EditRow() != -1 && EditCol() != -1; }

    // Loads the bound cell (the grid's current cell): text, look, limits;
    // answers whether the caret is to go under the mouse once shown.
    virtual bool Load() = 0;
    // Writes the content into the bound cell through the grid (the grid's
    // SetCellText, SetMemoText or CommitRichText).
    virtual void Commit() = 0;
    // The text as the editor holds it (wide; nothing passes through a code
    // page).
    virtual QString Text() const = 0;
    virtual void SetText(const QString &text) = 0;
    // Esc: the content the edit began with comes back.
    virtual void RestoreStartContent() = 0;
    // Types a character (or a text committed by an input method) as the
    // user would; a one-line editor is emptied first by the grid.
    virtual void TypeText(const QString &text) = 0;
    // Caret after the last character, nothing selected.
    virtual void CaretToEnd() = 0;
    // The caret goes to the character under the mouse cursor.
    virtual void CaretUnderMouse() = 0;
    // Whether the editor may change its text (the cell is not read-only
    // and its length limit is not negative).
    virtual bool CanModify() const = 0;
    // A cell clicked while a formula is typed: the partial reference just
    // before the caret (back to the last operator character or the leading
    // "=") and the selection give way to name, in one edit. Nothing when
    // the editor may not change its text.
    virtual void InsertReference(const QString &name) = 0;

    // --- the bound cell changed while the edit is open
    // A value of the bound cell that the editor shows changed: the editor
    // shows the cell's value now. A text (the rich editor: the plain text)
    // becomes the content the edit starts from, not an edit of the user's.
    virtual void CellChanged(TEditedProperty property) = 0;
    // The content as RTF; empty for an editor of plain text.
    virtual QByteArray Rtf() { return {}; }

    // --- the window
    // Places and shows the window over rect (grid client pixels); an empty
    // rect hides it.
    virtual void ShowAt(const QRect &rect) = 0;
    virtual void HideWindow() = 0;
    // Moves a shown window to rect when it is elsewhere.
    virtual void Reposition(const QRect &rect) = 0;
    // Message time (milliseconds) of the grid's last left-button press: a
    // press on the editor soon after it is a double click begun on the grid.
    virtual void SetClickTime(qint64 time) = 0;

    // --- a drop-down of the editor (a pick list, a calendar)
    // Whether one is open below (or above) the editor.
    virtual bool DropDownShown() const { return false; }
    // A wheel notch turned over the sheet while it is open: a list scrolls
    // a line down (up).
    virtual void ScrollDropDown(bool down) { Q_UNUSED(down); }
};

// Paints an editor's background in its cell's colour.
void SetEditorBackColor(QWidget &editor, TColor color);
