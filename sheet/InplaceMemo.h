#pragma once

#include <QPlainTextEdit>

#include "sheet/InplaceEditor.h"

class TCellInfo;
class TCustomVorGrid;

// The in-place editor of memo cells: a borderless plain multi-line editor
// bound to one cell of its grid, the rich-text editor's twin for plain
// text. Its lines are the cell's text broken at CR LF.
class TInplaceMemo : public QPlainTextEdit, public IInplaceEditor
{
public:
    explicit TInplaceMemo(TCustomVorGrid &grid);
    ~TInplaceMemo() override;

    // --- IInplaceEditor
    QWidget *Widget() override { return this; }
    TEditorKind Kind() const override { return TEditorKind::Memo; }
    int EditRow() const override { return m_editRow; }
    int EditCol() const override { return m_editCol; }
    void Bind(int row, int col) override;
    bool Load() override;
    void Commit() override;
    // Lines joined by CR LF.
    QString Text() const override;
    void SetText(const QString &text) override;
    void RestoreStartContent() override;
    void TypeText(const QString &text) override;
    void CaretToEnd() override { Deselect(); }
    void CaretUnderMouse() override;
    bool CanModify() const override;
    void InsertReference(const QString &name) override;
    void CellChanged(TEditedProperty property) override;
    void ShowAt(const QRect &rect) override;
    void HideWindow() override;
    void Reposition(const QRect &rect) override;
    void SetClickTime(qint64 time) override { m_clickTime = time; }

    // The lines := the bound cell's text as the editor shows it.
    void UpdateContents();
    void Deselect();
    bool GetDirectInput() const { return m_directInput; }
    void SetDirectInput(bool on) { m_directInput = on; }
    // The most characters typing and pasting leave in the memo (a line
    // break counts two, as the cell's text holds it); 0: no limit. A text
    // already longer stays as it is.
    int GetMaxLength() const { return m_maxLength; }
    void SetMaxLength(int value) { m_maxLength = qMax(0, value); }
    bool GetWordWrap() const { return lineWrapMode() != QPlainTextEdit::NoWrap; }
    void SetWordWrap(bool on);

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void insertFromMimeData(const QMimeData *source) override;
    void inputMethodEvent(QInputMethodEvent *event) override;

private:
    TCellInfo *BoundCell() const;
    // Characters that may still come in under the length limit, the
    // selection being replaced (INT_MAX without a limit).
    int Room() const;
    // The part of text that fits into the room left.
    QString Fitting(const QString &text) const;
    // Replaces the lines without it counting as an edit.
    void LoadText(const QString &text);

    TCustomVorGrid &m_grid;
    qint64 m_clickTime = 0;
    int m_editRow = -1;
    int m_editCol = -1;
    bool m_directInput = true;
    int m_maxLength = 0;
};
