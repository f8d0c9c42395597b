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
    void ShowAt(const QRect &rect) override;
    void HideWindow() override;
    void Reposition(const QRect &rect) override;
    void SetClickTime(qint64 time) override { m_clickTime = time; }

    // The lines := the bound cell's text as the editor shows it.
    void UpdateContents();
    void Deselect();
    bool GetDirectInput() const { return m_directInput; }
    void SetDirectInput(bool on) { m_directInput = on; }

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void insertFromMimeData(const QMimeData *source) override;

private:
    TCellInfo *BoundCell() const;
    // Replaces the lines without it counting as an edit.
    void LoadText(const QString &text);

    TCustomVorGrid &m_grid;
    qint64 m_clickTime = 0;
    int m_editRow = -1;
    int m_editCol = -1;
    bool m_directInput = true;
};
