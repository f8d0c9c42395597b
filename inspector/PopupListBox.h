#pragma once

#include "platform/Color.h"

#include <QListWidget>

#include <functional>

class Canvas;
class TInspector;
struct TProp;

// The inspector's drop list: a top-most tool window that never takes the
// focus, so that typing stays in the inspector's edit. It hides itself on a
// press anywhere but on itself and the controls named in SetOwnControls.
class TPopupListBox : public QListWidget
{
public:
    explicit TPopupListBox(TInspector *inspector);
    ~TPopupListBox() override;

    // items: the texts; itemHeight in pixels; row and rowName only for list
    // rows (they let the inspector's OnDrawItem draw the items).
    void Fill(const QStringList &items, int itemHeight, bool colourMode, const TProp *row, const QString &rowName);
    void Forget(); // the row is going away

    bool GetColourMode() const { return m_colourMode; }
    int GetItemHeight() const { return m_itemHeight; }
    TColor GetBackgroundColor() const { return m_background; }
    // Presses on these do not close the list.
    void SetOwnControls(QWidget *edit, QWidget *arrowButton);

    // Draws item index into rect (list pixels).
    void DrawItem(Canvas &canvas, int index, const QRect &rect, bool selected) const;
    void ScrollLines(int lines);

    // A click on item index.
    std::function<void(int index)> OnPick;

protected:
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TInspector *m_inspector;
    bool m_colourMode = false;
    int m_itemHeight = 13;
    TColor m_background = clWhite;
    const TProp *m_row = nullptr;
    QString m_rowName;
    QWidget *m_edit = nullptr;
    QWidget *m_arrowButton = nullptr;
};
