#pragma once

#include <QWidget>

class QLineEdit;
class QToolButton;

// The arrows beside a number box: each click (and the Up and Down keys in the
// box) steps the box's number by one within Min..Max, without wrapping. Only
// the arrows are bounded: what is typed into the box stays as typed. A text
// that is no number steps from the last position the arrows set.
class TUpDown : public QWidget
{
public:
    TUpDown(QLineEdit *buddy, int min, int max, int position, QWidget *parent);

    int GetMin() const { return m_min; }
    int GetMax() const { return m_max; }
    int GetPosition() const { return m_position; }
    // delta: +1 up, -1 down.
    void Step(int delta);

    QToolButton *btnUp = nullptr;
    QToolButton *btnDown = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QLineEdit *m_buddy;
    int m_min;
    int m_max;
    int m_position;
};
