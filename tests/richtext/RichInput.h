/*
 * Sends key and mouse events with QApplication::sendEvent, so the control has handled them when a
 * helper returns. Type goes through Key one character at a time, and Click goes through Mouse as a
 * press and then a release.
 */
#pragma once

// Keys and mouse clicks sent to a rich-text control as the window system
// would deliver them (mouse events go to its viewport).

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

namespace RichInput {

inline void Key(QWidget *widget, int key, const QString &text = QString(),
                Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(widget, &release);
}

inline void Type(QWidget *widget, const QString &text)
{
    // Key codes ignore case: "c" gives Qt::Key_A + 2, as "C" does, and only the text tells them
    // apart.
    for (QChar c : text)
        Key(widget, c.isLetter() ? Qt::Key_A + (c.toUpper().unicode() - u'A') : int(c.unicode()), QString(c));
}

inline void Mouse(QWidget *target, QEvent::Type type, QPoint at, Qt::MouseButton button)
{
    // Qt reports the buttons still down after the event, so a release holds none.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, QPointF(at), QPointF(target->mapToGlobal(at)), button, held, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

inline void Click(QWidget *target, QPoint at, Qt::MouseButton button = Qt::LeftButton)
{
    Mouse(target, QEvent::MouseButtonPress, at, button);
    Mouse(target, QEvent::MouseButtonRelease, at, button);
}

} // namespace RichInput
