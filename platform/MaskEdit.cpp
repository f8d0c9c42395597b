#include "platform/MaskEdit.h"

#include <QKeyEvent>

TMaskEdit::TMaskEdit(QWidget *parent) : QLineEdit(parent) {}

void TMaskEdit::SetEditMask(const QString &mask)
{
    FMask = TEditMask(mask);
    setMaxLength(FMask.IsEmpty() ? 32767 : FMask.Length());
    ClearText();
}

QString TMaskEdit::GetStoredText() const
{
    return FMask.IsEmpty() ? text() : FMask.StoredText(text());
}

void TMaskEdit::ClearText()
{
    setText(FMask.IsEmpty() ? QString() : FMask.EmptyText());
    setCursorPosition(FMask.NextInput(0));
}

void TMaskEdit::SetStoredText(const QString &text)
{
    setText(FMask.IsEmpty() ? text : FMask.EditTextFor(text));
}

void TMaskEdit::PutBlank(int index)
{
    QString current = text();
    if (index >= 0 && index < current.size() && !FMask.IsLiteral(index))
        current[index] = FMask.Blank();
    setText(current);
}

void TMaskEdit::keyPressEvent(QKeyEvent *event)
{
    if (FMask.IsEmpty()) {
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
        int index = cursor - 1;
        while (index >= 0 && FMask.IsLiteral(index))
            --index;
        if (index >= 0) {
            PutBlank(index);
            setCursorPosition(index);
        }
        return;
    }
    case Qt::Key_Delete:
        PutBlank(FMask.NextInput(cursor));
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
    const int index = FMask.NextInput(cursor);
    QChar stored;
    if (index >= FMask.Length() || !FMask.Accepts(index, typed[0], stored))
        return; // refused: the text stays as it is
    QString current = text();
    current[index] = stored;
    setText(current);
    setCursorPosition(FMask.NextInput(index + 1));
}
