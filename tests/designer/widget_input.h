/*
 * Builds each event by hand and passes it to QApplication::sendEvent, so the widget has handled it
 * when the helper returns and no event loop has to run. Clicks are made of Mouse calls and typed
 * text of Key calls. Positions are in the widget's own coordinates; the global ones are derived
 * from them.
 */
#pragma once

// Mouse, key and wheel input sent straight to a widget, as the window system
// would deliver it, for driving widgets headless.

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>

namespace Input {

inline void Mouse(QWidget *widget, QEvent::Type type, QPoint at, Qt::MouseButton button = Qt::LeftButton,
                  Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // Qt reports the buttons held after the event, so a release carries none and a press carries
    // its own.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, QPointF(at), QPointF(widget->mapToGlobal(at)), button, held, modifiers);
    QApplication::sendEvent(widget, &event);
}

inline void Press(QWidget *widget, QPoint at, Qt::MouseButton button = Qt::LeftButton)
{
    Mouse(widget, QEvent::MouseButtonPress, at, button);
}

inline void Release(QWidget *widget, QPoint at, Qt::MouseButton button = Qt::LeftButton)
{
    Mouse(widget, QEvent::MouseButtonRelease, at, button);
}

inline void Click(QWidget *widget, QPoint at)
{
    Press(widget, at);
    Release(widget, at);
}

inline void DoubleClick(QWidget *widget, QPoint at)
{
    Press(widget, at);
    Release(widget, at);
    // The double-click event takes the place of the second press, which is the order Qt delivers.
    Mouse(widget, QEvent::MouseButtonDblClick, at);
    Release(widget, at);
}

inline void Move(QWidget *widget, QPoint at, Qt::MouseButtons held = Qt::NoButton)
{
    // No button causes a move; held is what tells a drag from a hover.
    QMouseEvent event(QEvent::MouseMove, QPointF(at), QPointF(widget->mapToGlobal(at)), Qt::NoButton, held,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

inline void Key(QWidget *widget, int key, const QString &text = QString(),
                Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(widget, &release);
}

// Types text character by character.
inline void Type(QWidget *widget, const QString &text)
{
    for (QChar c : text) {
        // Qt's codes for A to Z and 0 to 9 equal the character codes: 'c' gives Key_A + 2, which
        // is Key_C. A capital is sent without Shift, so its case travels only in the text.
        const int key = c.isLetter()  ? Qt::Key_A + (c.toUpper().unicode() - u'A')
                        : c.isDigit() ? Qt::Key_0 + (c.unicode() - u'0')
                                      : int(c.unicode());
        Key(widget, key, QString(c));
    }
}

inline void Wheel(QWidget *widget, QPoint at, int notches)
{
    // Qt counts 120 to a wheel notch, so -2 notches give -240, a turn towards the user.
    QWheelEvent event(QPointF(at), QPointF(widget->mapToGlobal(at)), QPoint(), QPoint(0, notches * 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &event);
}

} // namespace Input
