#pragma once

#include <QChar>
#include <QKeyEvent>

// The character a key press types, as the window system's character
// message carries it: Ctrl with a letter gives its control code (Ctrl+C is
// 3), Alt and Ctrl with anything else type nothing, and neither does Delete
// whatever text the platform reports. A null QChar when nothing is typed.
inline QChar TypedCharacter(const QKeyEvent *event)
{
    const QString text = event->text();
    if (text.isEmpty() || event->key() == Qt::Key_Delete)
        return QChar();
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    if (modifiers.testFlag(Qt::AltModifier))
        return QChar();
    QChar c = text.front();
    if (modifiers.testFlag(Qt::ControlModifier) && c.unicode() >= 32) {
        const int key = event->key();
        if (key >= Qt::Key_A && key <= Qt::Key_Z)
            return QChar(ushort(key - Qt::Key_A + 1));
        return QChar();
    }
    return c;
}
