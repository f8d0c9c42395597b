#pragma once

#include <QChar>
#include <QString>
#include <Qt>

#include <memory>

#include "sheet/InteractionView.h"

class Exception;
class QInputMethodEvent;
class QKeyEvent;
class TCellInfo;

// What the keyboard needs of the view it serves beyond what every input
// concern reaches: the few commands that only the control carries out (the
// clipboard and the find dialog, which a derived control may replace) and
// its own key events. The control's side lives with its input code
// (VorGrid_Interaction.cpp).
class IKeyboardView : public IInteractionView
{
public:
    // The control's own key events (OnKeyDown, OnKeyPress), when handled.
    virtual void FireKeyDown(int &key, Qt::KeyboardModifiers shift) = 0;
    virtual void FireKeyPress(QChar &key) = 0;
    virtual void HideEditor() = 0;
    // Ends a row or column sizing drag without applying it.
    virtual void CancelSizing() = 0;
    virtual void ShowDataError(const Exception &error) = 0;
    virtual bool CopyToClipboard() = 0;
    virtual void PasteFromClipboard(bool valuesOnly) = 0;
    virtual void ShowFindDialog() = 0;
    virtual void ClearSelectedCells() = 0;
};

// The sheet's keyboard: the arrow keys, Tab and Enter move the current cell,
// Shift with an arrow extends the selection, a typed character (or a text an
// input method commits) starts an in-place edit, Esc cancels one, and
// insertion, deletion, clearing, select-all, copy, cut, paste and find are
// keys, each gated by its option flag. The in-place editors hand the keys
// they do not use back here, so the same table serves while a cell is
// edited.
//
// Keys are Qt key codes; a key of 0 (cleared by OnKeyDown) matches nothing.
// Shift states are exact: Shift means Shift alone.
class TGridKeyboard
{
public:
    explicit TGridKeyboard(std::unique_ptr<IKeyboardView> view);

    // A key went down on the grid or an editor passed it on: OnKeyDown may
    // change or clear it, then the key table.
    void KeyDown(int &key, Qt::KeyboardModifiers shift);
    // The key table. fromEnter: Down came from Enter, which never appends.
    void HandleKey(int &key, Qt::KeyboardModifiers shift, bool fromEnter);
    // A typed character that starts no edit: OnKeyPress may change or clear
    // it, then Enter moves as MoveDirEnter says.
    void KeyPress(QChar &key);
    // A character typed on the grid: type-to-edit, else KeyPress.
    void CharTyped(QChar key);
    // The grid's own key presses: the key table, then the character.
    void KeyPressEvent(QKeyEvent *event);
    // Text from an input method typed on the grid (Chinese typing).
    void InputMethod(QInputMethodEvent *event);
    // True without vgoConfirmDelete; else the user's answer.
    bool ConfirmRowDelete();

    // Set by the drop-down editor when Up or Down stepped its pick list.
    bool ComboStepped() const { return m_comboStepped; }
    void SetComboStepped(bool on) { m_comboStepped = on; }

    // The focus moved between widgets (old lost it, now has it): the
    // in-place editor follows the grid's focus.
    void FocusChanged(QWidget *old, QWidget *now);

private:
    // Whether the current cell may start an edit by typing.
    bool TypingOpensEditor();
    // The current cell object's tab target, when it may be entered.
    bool TabTarget(int &row, int &col);
    // Up and Down on a radio cell step its item instead of moving.
    bool StepRadio(bool up);
    void PlainMove(int key);
    void Extend(int key);
    // Down on the last row appends one; true when it did (the move stops).
    bool AppendAtLastRow();
    void FollowFocus(QWidget *old, QWidget *now);
    // The row lies between the title rows and the footer rows.
    bool IsListDataRow(int row) const;
    void Escape();
    void Enter();

    TSheetModel &Sheet() const { return m_view->Model(); }

    std::unique_ptr<IKeyboardView> m_view;
    bool m_comboStepped = false;
};
