/*
 * Decides which keys an editor with several lines of text keeps and which go to the grid under it,
 * and places the editor window over its cell or takes it away. A key press has two steps:
 * HandleNavigationKey judges the key code, and AllowCharacter judges the typed character. Nothing
 * is stored between calls, so the caller passes in the caret position and canModify, the latter
 * being what CanModifyCell answers.
 */
#include "sheet/MultiLineEditKeys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include "sheet/GridKeyboard.h"
#include "sheet/VorGrids.h"

namespace MultiLineEdit {

namespace {

Qt::KeyboardModifiers ShiftState(Qt::KeyboardModifiers modifiers)
{
    // Keypad keys also carry KeypadModifier; unless it is masked out, keypad Insert would fail the
    // equality tests against NoModifier and ShiftModifier.
    return modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
}

} // namespace

bool HandleNavigationKey(TCustomVorGrid &grid, QKeyEvent *event, const TCaret &caret, bool canModify,
                         const std::function<void()> &deselect)
{
    const Qt::KeyboardModifiers shift = ShiftState(event->modifiers());
    int key = event->key();
    const auto toGrid = [&](int gridKey, Qt::KeyboardModifiers gridShift) {
        grid.Keyboard().KeyDown(gridKey, gridShift);
        return true;
    };
    const bool alwaysShow = grid.HasOption(vgoAlwaysShowEditor);
    const bool ctrl = shift.testFlag(Qt::ControlModifier);
    switch (key) {
    case Qt::Key_Tab:
        if (!shift.testFlag(Qt::AltModifier))
            return toGrid(Qt::Key_Tab, shift);
        break;
    case Qt::Key_Backtab:
        // Qt reports Shift+Tab as Backtab, so the grid gets Tab with Shift set.
        return toGrid(Qt::Key_Tab, shift | Qt::ShiftModifier);
    case Qt::Key_Escape:
        return toGrid(key, shift);
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Up:
    case Qt::Key_Down:
        break; // lines are moved through inside the editor
    case Qt::Key_End:
    case Qt::Key_Right:
        // The key leaves the cell only while the editor is always shown, and then only with Ctrl
        // or with the caret at the edge; otherwise it goes on to the grid's event below.
        if (alwaysShow && (ctrl || caret.AtRight))
            return toGrid(key, shift);
        break;
    case Qt::Key_Home:
    case Qt::Key_Left:
        if (alwaysShow && (ctrl || caret.AtLeft))
            return toGrid(key, shift);
        break;
    case Qt::Key_Insert:
        if (shift == Qt::NoModifier)
            return toGrid(key, shift);
        if (shift == Qt::ShiftModifier && !canModify)
            return true;
        break;
    case Qt::Key_Delete:
        if (ctrl)
            return toGrid(key, shift);
        if (!canModify)
            return true;
        break;
    case Qt::Key_F2:
        if (grid.OnKeyDown)
            grid.OnKeyDown(&grid, key, shift);
        // The handler may have replaced the key; deselect runs only if it is still F2.
        if (key == Qt::Key_F2)
            deselect();
        return true;
    default:
        break;
    }
    // Any other key: the grid's event first; a cleared key goes no further.
    if (grid.OnKeyDown) {
        grid.OnKeyDown(&grid, key, shift);
        if (key == 0)
            return true;
    }
    return false;
}

bool AllowCharacter(TCustomVorGrid &grid, QKeyEvent *event, QChar key, bool canModify, bool directInput)
{
    grid.Keyboard().KeyPress(key);
    if (key.isNull())
        return false;
    const ushort code = key.unicode();
    const bool ctrl = event->modifiers().testFlag(Qt::ControlModifier);
    // Backspace (8), Ctrl+V (0x16), Ctrl+X (0x18) and codes from 32 up count as changes; Ctrl+C
    // (3) does not, so a read-only cell does not stop it here.
    const bool modifying = code == 8 || (ctrl && (code == 0x16 || code == 0x18)) || code >= 32;
    if (modifying && !canModify)
        return false;
    if (code == 9 || code == 27)
        return false;
    return directInput;
}

void ShowOver(TCustomVorGrid &grid, QWidget &window, const QRect &rect)
{
    if (rect.isEmpty()) {
        Hide(grid, window);
        return;
    }
    window.setGeometry(rect);
    window.show();
    window.raise();
    window.update();
    if (grid.hasFocus() && grid.isEnabled() && grid.isVisible())
        window.setFocus(Qt::OtherFocusReason);
}

void Hide(TCustomVorGrid &grid, QWidget &window)
{
    // Read before hiding, because Qt takes the focus from a widget that is hidden and the test
    // would then fail.
    const bool hadFocus = window.hasFocus() || window.isAncestorOf(QApplication::focusWidget());
    if (window.isVisible()) {
        const QRect covered = window.geometry();
        window.hide();
        grid.InvalidateClientRect(covered.adjusted(-2, -2, 2, 2));
    }
    if (hadFocus && grid.isEnabled() && grid.isVisible())
        grid.setFocus(Qt::OtherFocusReason);
}

void TypeTextAsKeys(const QString &text, const std::function<void(QKeyEvent *)> &press)
{
    for (const QChar c : text) {
        const int key = c == u'\r' || c == u'\n' ? int(Qt::Key_Return) : c == u'\b' ? int(Qt::Key_Backspace) : 0;
        // The event lives on the stack for one call, so press must not keep the pointer.
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        press(&event);
    }
}

bool CanModifyCell(TCustomVorGrid &grid, TCellInfo *cell)
{
    if (cell && grid.IsCellReadOnly(cell))
        return false;
    return !cell || cell->GetMaxLength() >= 0;
}

} // namespace MultiLineEdit
