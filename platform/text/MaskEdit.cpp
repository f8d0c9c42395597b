/*
 * Treats the text of a masked line edit as one character per mask position, so a text index is
 * also a mask index. Setting a mask or clearing lays down the empty text, and key presses then
 * overwrite single positions instead of inserting. Without a mask, text and keys go straight to
 * QLineEdit.
 */
#include "platform/text/MaskEdit.h"

#include <QKeyEvent>

TMaskEdit::TMaskEdit(QWidget *parent) : QLineEdit(parent) {}

void TMaskEdit::SetEditMask(const QString &mask)
{
    m_mask = TEditMask(mask);
    // 32767 is QLineEdit's default limit. This must come before ClearText, because setText cuts
    // the text to the limit of the previous mask.
    setMaxLength(m_mask.IsEmpty() ? 32767 : m_mask.Length());
    ClearText();
}

QString TMaskEdit::GetStoredText() const
{
    return m_mask.IsEmpty() ? text() : m_mask.StoredText(text());
}

void TMaskEdit::ClearText()
{
    setText(m_mask.IsEmpty() ? QString() : m_mask.EmptyText());
    setCursorPosition(m_mask.NextInput(0));
}

void TMaskEdit::SetStoredText(const QString &text)
{
    setText(m_mask.IsEmpty() ? text : m_mask.EditTextFor(text));
}

// An index outside the text, such as the Length() that NextInput gives when no place is left,
// changes nothing. setText still moves the cursor to the end, so callers set the cursor
// afterwards.
void TMaskEdit::PutBlank(int index)
{
    QString current = text();
    if (index >= 0 && index < current.size() && !m_mask.IsLiteral(index))
        current[index] = m_mask.Blank();
    setText(current);
}

void TMaskEdit::keyPressEvent(QKeyEvent *event)
{
    if (m_mask.IsEmpty()) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    // The text keeps its shape: no pasting, cutting or free deleting.
    if (event->matches(QKeySequence::Paste) || event->matches(QKeySequence::Cut) ||
        event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo))
        return;
    const int cursor = cursorPosition();
    switch (event->key()) {
    case Qt::Key_Backspace: {
        // Steps back over literals: in "12/34" with "/" literal and the cursor at 3, the "2" at
        // index 1 is blanked.
        int index = cursor - 1;
        while (index >= 0 && m_mask.IsLiteral(index))
            --index;
        if (index >= 0) {
            PutBlank(index);
            setCursorPosition(index);
        }
        return;
    }
    case Qt::Key_Delete:
        PutBlank(m_mask.NextInput(cursor));
        setCursorPosition(cursor);
        return;
    default:
        break;
    }
    const QString typed = event->text();
    if (typed.size() != 1 || !typed[0].isPrint() || (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        QLineEdit::keyPressEvent(event); // moving about, selecting
        return;
    }
    const int index = m_mask.NextInput(cursor);
    QChar stored;
    if (index >= m_mask.Length() || !m_mask.Accepts(index, typed[0], stored))
        return; // refused: the text stays as it is
    QString current = text();
    current[index] = stored;
    setText(current);
    setCursorPosition(m_mask.NextInput(index + 1));
}
