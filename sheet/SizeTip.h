#pragma once

#include <QString>
#include <QWidget>

class Canvas;

// The size tip shown while a row or column border is dragged: a small
// window with the new size, placed 10 pixels above the pointer.
class THintPanel : public QWidget
{
public:
    explicit THintPanel(QWidget *parent);

    QString GetText() const { return m_text; }
    // Stores the text and sizes the tip to it.
    void SetText(const QString &text);
    // A non-empty text is set; a hidden tip shows at point (its parent's
    // client pixels) without taking the focus.
    void ShowAt(const QString &text, QPoint point);
    // The tip's face: info background, light top and left edges, black
    // right and bottom edges, the text at (10, 2).
    void Paint(Canvas &canvas) const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
};
