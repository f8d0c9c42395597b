#pragma once

#include "model/CellRec.h"
#include "platform/text/MaskEdit.h"
#include "sheet/InplaceEditor.h"

class TCellInfo;
class TCustomVorGrid;

// The one-line in-place editor: a borderless masked line edit bound to one
// cell of its grid. It hands navigation keys back to the grid, lets typed,
// pasted and input-method text through only as far as the cell's value type
// accepts it, and keeps its window over the cell. Its text is the cell's
// wide text; nothing passes through a code page.
class TInplaceEditor : public TMaskEdit, public IInplaceEditor
{
public:
    explicit TInplaceEditor(TCustomVorGrid &grid);
    ~TInplaceEditor() override;

    TCustomVorGrid &Grid() const { return m_grid; }

    // --- IInplaceEditor
    QWidget *Widget() override { return this; }
    TEditorKind Kind() const override { return TEditorKind::List; }
    int EditRow() const override { return m_editRow; }
    int EditCol() const override { return m_editCol; }
    void Bind(int row, int col) override;
    bool Load() override;
    void Commit() override;
    QString Text() const override;
    void SetText(const QString &text) override;
    void RestoreStartContent() override;
    void TypeText(const QString &text) override;
    void CaretToEnd() override { Deselect(); }
    void CaretUnderMouse() override;
    bool CanModify() const override { return EditCanModify(); }
    void InsertReference(const QString &name) override;
    void CellChanged(TEditedProperty property) override;
    void ShowAt(const QRect &rect) override { MoveTo(rect, true); }
    void HideWindow() override;
    void Reposition(const QRect &rect) override;
    void SetClickTime(qint64 time) override { m_clickTime = time; }

    // --- the window over the cell
    // Places and shows the window; an empty rect hides it instead.
    void MoveTo(const QRect &rect, bool redraw);
    // Caret after the text, nothing selected.
    void Deselect();
    // The text rectangle inside the window (the reserves kept free).
    virtual void BoundsChanged();
    // Loads the bound cell's text, mask and length limit.
    virtual void UpdateContents();

    // --- what the grid sets from the cell
    bool GetDirectInput() const { return m_directInput; }
    void SetDirectInput(bool on) { m_directInput = on; }
    int GetTextLeftReserve() const { return m_textLeftReserve; }
    int GetTextRightReserve() const { return m_textRightReserve; }
    void SetTextReserves(int left, int right);
    bool GetEditWordWrap() const { return m_editWordWrap; }
    void SetEditWordWrap(bool on) { m_editWordWrap = on; }
    TAlignment GetEditAlignment() const { return m_editAlignment; }
    void SetEditAlignment(TAlignment alignment);
    // The colour the editor is painted in (its cell's, as the cell paints);
    // its drop-downs take it too.
    TColor GetBackColor() const { return m_backColor; }
    void SetBackColor(TColor color);

    // The editor may change its text: the bound cell is not read-only and
    // its length limit is not negative.
    bool EditCanModify() const;
    // The value type that typed and pasted text must fit.
    TValueType FilterValueType() const;
    // Whether every character of text, typed in turn at the caret, passes
    // the value-type filter.
    bool AcceptsText(const QString &text) const;
    // Paste, cut and clear as the cell allows them.
    void PasteFiltered();
    void CutFiltered();
    void ClearFiltered();

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    // The bound cell's object, created when missing; nil when unbound.
    TCellInfo *BoundCell() const;
    // The caret at the right (left) end as the navigation keys test it.
    bool CaretAtRight() const;
    bool CaretAtLeft() const;
    // The key table of a key press: true when the key went to the grid or
    // was dropped.
    bool HandleNavigationKey(QKeyEvent *event);
    // The character part of a key press: true when it may reach the edit.
    bool FilterCharacter(QKeyEvent *event, QChar key);

    TCustomVorGrid &m_grid;
    qint64 m_clickTime = 0;
    int m_editRow = -1;
    int m_editCol = -1;
    bool m_directInput = true;
    int m_textLeftReserve = 0;
    int m_textRightReserve = 0;
    bool m_editWordWrap = false;
    TAlignment m_editAlignment = taLeftJustify;
    TColor m_backColor = clWindow;
    // The text the edit began with, for Esc.
    QString m_startText;
};
