/*
 * Ties two arrow buttons and the Up and Down keys to a line edit that holds a number. Clicks and
 * keys both end in Step, which reads the box's text afresh, moves the number and writes it back.
 * The text therefore leads, and m_position only serves when the text cannot be read as a number.
 */
#include "inspector/UpDown.h"

#include "platform/text/NumberText.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>

#include <algorithm>

TUpDown::TUpDown(QLineEdit *buddy, int min, int max, int position, QWidget *parent)
    : QWidget(parent), m_buddy(buddy), m_min(min), m_max(max), m_position(std::clamp(position, min, max))
{
    btnUp = new QToolButton(this);
    btnUp->setArrowType(Qt::UpArrow);
    btnDown = new QToolButton(this);
    btnDown->setArrowType(Qt::DownArrow);
    for (QToolButton *button : {btnUp, btnDown}) {
        button->setAutoRepeat(true);
        // Keeps the keyboard focus where it is while an arrow is clicked, so typing in the box can
        // go on.
        button->setFocusPolicy(Qt::NoFocus);
    }
    connect(btnUp, &QToolButton::clicked, this, [this] { Step(1); });
    connect(btnDown, &QToolButton::clicked, this, [this] { Step(-1); });
    m_buddy->setText(QString::number(m_position));
    m_buddy->installEventFilter(this);
}

void TUpDown::Step(int delta)
{
    int current = m_position;
    // A typed number is pulled into the range before the step: with 1 to 32, a typed 50 counts as
    // 32, so up gives 32 and down gives 31.
    if (TryStrToInt(m_buddy->text(), current))
        current = std::clamp(current, m_min, m_max);
    // In 64 bits: the step itself cannot overflow at the ends of int.
    m_position = int(std::clamp<qint64>(qint64(current) + delta, m_min, m_max));
    m_buddy->setText(QString::number(m_position));
    m_buddy->selectAll();
}

bool TUpDown::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_buddy && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            Step(key == Qt::Key_Up ? 1 : -1);
            // The key is used up here; the line edit does not see it.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TUpDown::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int upper = height() / 2;
    btnUp->setGeometry(0, 0, width(), upper);
    // The lower button takes the odd pixel: a height of 21 gives 10 and 11.
    btnDown->setGeometry(0, upper, width(), height() - upper);
}
