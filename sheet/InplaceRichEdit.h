#pragma once

#include <QByteArray>

#include "richtext/VorRichEdit.h"
#include "sheet/InplaceEditor.h"

class TCellInfo;
class TCustomVorGrid;

// The in-place editor of rich-text cells: a borderless rich-text control
// bound to one cell of its grid. It loads the cell's RTF, writes RTF back,
// keeps lines to itself (Up, Down, PgUp and PgDn move inside it, Enter
// breaks the line) and hands the other navigation keys to the grid.
class TInplaceRichEdit : public TVorRichEdit, public IInplaceEditor
{
public:
    explicit TInplaceRichEdit(TCustomVorGrid &grid);
    ~TInplaceRichEdit() override;

    // --- IInplaceEditor
    QWidget *Widget() override { return this; }
    TEditorKind Kind() const override { return TEditorKind::Rich; }
    int EditRow() const override { return m_editRow; }
    int EditCol() const override { return m_editCol; }
    void Bind(int row, int col) override;
    bool Load() override;
    void Commit() override;
    QString Text() const override { return GetText(); }
    void SetText(const QString &text) override { TVorRichEdit::SetText(text); }
    void RestoreStartContent() override;
    void TypeText(const QString &text) override;
    void CaretToEnd() override { Deselect(); }
    void CaretUnderMouse() override;
    bool CanModify() const override;
    void InsertReference(const QString &name) override;
    // The rich editor takes a new text and the look of the text area;
    // the cell's font is the rich text's own business.
    void CellChanged(TEditedProperty property) override;
    void ShowAt(const QRect &rect) override;
    void HideWindow() override;
    void Reposition(const QRect &rect) override;
    void SetClickTime(qint64 time) override { m_clickTime = time; }

    // The RTF the editor holds now.
    QByteArray Rtf() override;
    // Loads the bound cell's RTF (an empty editor for a cell without any).
    void UpdateContents();
    // The text rectangle inside the window.
    void BoundsChanged();
    // Caret after the text, nothing selected.
    void Deselect();
    // The grid's line spacing over the whole text; the caret stays.
    void ApplyLineSpacing();
    bool GetDirectInput() const { return m_directInput; }
    void SetDirectInput(bool on) { m_directInput = on; }

    void CutToClipboard() override;
    void PasteFromClipboard() override;
    void ClearSelection() override;

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    TCellInfo *BoundCell() const;
    // Replaces the content with rtf (empty: no text) as a load, not an edit.
    void LoadContent(const QByteArray &rtf);

    TCustomVorGrid &m_grid;
    qint64 m_clickTime = 0;
    int m_editRow = -1;
    int m_editCol = -1;
    bool m_directInput = true;
    // The RTF last loaded: an edit that changed nothing writes it back as it
    // was, not as this control would write it.
    QByteArray m_loadedRtf;
};

// Installs the rich-text and memo in-place editors for every grid.
void InstallMultiLineEditors();
