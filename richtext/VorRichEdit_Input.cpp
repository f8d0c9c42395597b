// Keyboard, mouse and clipboard of the rich-text control: protected text,
// the length limit, links and the context menu.

#include "richtext/VorRichEdit.h"

#include "platform/Clipboard.h"
#include "richtext/PopupRichMenu.h"
#include "richtext/RichObjects.h"
#include "richtext/RtfReader.h"
#include "richtext/RtfWriter.h"

#include <QAbstractTextDocumentLayout>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QTextBlock>

namespace {

// The clipboard formats of rich text.
const QString RichTextFormat = QStringLiteral("Rich Text Format");
// Offered beside the full RTF when copying, with the objects left out of its data; RtfOf does not
// look for it when pasting.
const QString RichTextWithoutObjects = QStringLiteral("Rich Text Format Without Objects");

// 0 for MaxLength: the rich edit's own limit.
constexpr int DefaultMaxLength = 16777215;

// RTF of a paste: ours, else what other programs offer.
QByteArray RtfOf(const QMimeData *source)
{
    // The order is the preference: the first type present wins, even when its data turns out to be
    // empty.
    for (const QString &type :
         {Clipboard::MimeTypeOf(RichTextFormat), QStringLiteral("text/rtf"), QStringLiteral("application/rtf")}) {
        if (source->hasFormat(type))
            return source->data(type);
    }
    return QByteArray();
}

// Judges by the text the key would enter, not by its key code, so Backspace and Escape, whose text
// is a control character, do not count. Shift is left out of the modifier test because capitals
// are typed with it.
bool IsTextKey(const QKeyEvent *event)
{
    const QString text = event->text();
    if (text.isEmpty())
        return false;
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const QChar c = text.front();
    // Tab, CR and LF are control characters that isPrint refuses; naming them here makes Tab and
    // Enter count as typing.
    return c.isPrint() || c == u'\t' || c == u'\r' || c == u'\n';
}

} // namespace

// Works in two ways: an empty range looks at the characters on both sides of the insertion point,
// any other range looks for a protected fragment that overlaps it.
bool TVorCustomRichEdit::IsProtected(int start, int end) const
{
    auto protectedAt = [this](int position) {
        // Positions outside the text count as unprotected, so text can be inserted at the very
        // start and the very end.
        if (position < 0 || position >= TextLength())
            return false;
        QTextCursor cursor(document());
        // A cursor reports the format of the character before it, so it is moved past the
        // character in question.
        cursor.setPosition(position);
        cursor.setPosition(position + 1, QTextCursor::KeepAnchor);
        return cursor.charFormat().boolProperty(RichFormat::Protected);
    };
    // Both neighbours must be protected. With a protected run [5, 9), inserting at 7 is refused,
    // while 5 (character 4 is free) and 9 (character 9 is free) are open.
    if (start == end) // an insertion inside a protected run
        return protectedAt(start - 1) && protectedAt(start);
    for (QTextBlock block = document()->findBlock(start); block.isValid() && block.position() < end;
         block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            // Both ranges are half-open: for [5, 8), a fragment that ends at 5 or begins at 8 does
            // not overlap.
            if (fragment.position() >= end || fragment.position() + fragment.length() <= start)
                continue;
            if (fragment.charFormat().boolProperty(RichFormat::Protected))
                return true;
        }
    }
    return false;
}

// Called before an edit, with the range it would replace. Unprotected ranges pass without an
// event.
bool TVorCustomRichEdit::AllowChange(int start, int end, TProtectCause cause)
{
    if (!IsProtected(start, end))
        return true;
    // Protected text stays unless a handler lets the change through.
    bool allow = false;
    // The extended event takes precedence: when both handlers are set, only this one is asked.
    if (OnProtectChangeEx)
        OnProtectChangeEx(this, cause, start, end, allow);
    else if (OnProtectChange)
        OnProtectChange(this, start, end, allow);
    return allow;
}

int TVorCustomRichEdit::Room() const
{
    const int limit = m_maxLength > 0 ? m_maxLength : DefaultMaxLength;
    // Selected characters count as room because typing replaces them: with a limit of 10, a text
    // of 10 and 3 selected, the answer is 3. SetMaxLength does not shorten the text, so the result
    // can be negative; callers test for <= 0.
    return limit - TextLength() + GetSelLength();
}

// Runs after an insertion that ends at insertEnd. With a limit of 10, inserting 5 characters at 4
// into a text of 8 gives length 13 and insertEnd 9; the excess of 3 removes [6, 9), which keeps
// two new characters and the old text behind them.
void TVorCustomRichEdit::TrimToMaxLength(int insertEnd)
{
    const int limit = m_maxLength > 0 ? m_maxLength : DefaultMaxLength;
    const int excess = TextLength() - limit;
    if (excess <= 0)
        return;
    // What went beyond the limit is taken back from the end of the insertion,
    // in the same undo step.
    insertEnd = qBound(excess, insertEnd, TextLength());
    QTextCursor cursor(document());
    cursor.joinPreviousEditBlock();
    // Cannot go below 0, since insertEnd was raised to at least excess.
    cursor.setPosition(insertEnd - excess);
    cursor.setPosition(insertEnd, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    cursor.endEditBlock();
}

// Works out which characters the key would change, asks for permission and room, and only then
// lets QTextEdit do the edit. Copy, cut and paste go through the control's own methods, which add
// the protection checks and remember what was put on the clipboard.
void TVorCustomRichEdit::keyPressEvent(QKeyEvent *event)
{
    // Tested before the read-only case, so copying from a read-only control also goes through
    // CopyToClipboard.
    if (event->matches(QKeySequence::Copy)) {
        CopyToClipboard();
        return;
    }
    if (isReadOnly()) {
        QTextEdit::keyPressEvent(event);
        return;
    }
    if (event->matches(QKeySequence::Cut)) {
        CutToClipboard();
        return;
    }
    if (event->matches(QKeySequence::Paste)) {
        PasteFromClipboard();
        return;
    }
    const int key = event->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (enter && !m_wantReturns && !(event->modifiers() & Qt::ControlModifier)) {
        event->ignore(); // for the dialog's default button
        return;
    }
    if (key == Qt::Key_Tab && !m_wantTabs) {
        QTextEdit::keyPressEvent(event);
        return;
    }

    const QTextCursor cursor = textCursor();
    // The range handed to AllowChange. Without a selection it is empty, which is right for typing;
    // the deleting keys widen it below.
    int start = cursor.selectionStart();
    int end = cursor.selectionEnd();
    bool edits = true;
    TProtectCause cause = TProtectCause::Delete;
    // Must come before the Backspace and Delete tests: Ctrl+Backspace has the same key code, and
    // would otherwise be checked for one character instead of the whole word.
    if (event->matches(QKeySequence::DeleteStartOfWord) || event->matches(QKeySequence::DeleteEndOfWord)) {
        if (!cursor.hasSelection()) {
            // A copy moved only to find the range; the visible caret stays where it is.
            QTextCursor word = cursor;
            word.movePosition(event->matches(QKeySequence::DeleteStartOfWord) ? QTextCursor::PreviousWord
                                                                              : QTextCursor::NextWord,
                              QTextCursor::KeepAnchor);
            start = word.selectionStart();
            end = word.selectionEnd();
        }
    } else if (key == Qt::Key_Backspace) {
        // At position 0 the range stays empty, and an empty range there is never protected.
        if (!cursor.hasSelection())
            start = qMax(0, start - 1);
    } else if (key == Qt::Key_Delete) {
        if (!cursor.hasSelection())
            end = qMin(TextLength(), end + 1);
    } else if (IsTextKey(event)) {
        cause = TProtectCause::Typing;
    } else {
        // Keys such as the arrows skip the protection check, the room check and the trimming.
        edits = false;
    }
    if (edits) {
        if (!AllowChange(start, end, cause))
            return;
        if (cause == TProtectCause::Typing && Room() <= 0)
            return;
    }
    if (enter && (event->modifiers() & Qt::ControlModifier)) {
        // Ctrl+Enter breaks the line, with or without WantReturns.
        QKeyEvent plain(event->type(), event->key(), event->modifiers() & ~Qt::ControlModifier, event->text());
        QTextEdit::keyPressEvent(&plain);
    } else {
        QTextEdit::keyPressEvent(event);
    }
    // The room check only ensured space for one character; a key that enters more is cut back
    // here. m_lastChangeEnd was brought up to date by the change itself.
    if (edits && cause == TProtectCause::Typing)
        TrimToMaxLength(m_lastChangeEnd);
}

void TVorCustomRichEdit::inputMethodEvent(QInputMethodEvent *event)
{
    // Only committed text is checked. A composition still in progress is not part of the document
    // yet and goes straight to QTextEdit.
    if (!event->commitString().isEmpty() && !isReadOnly()) {
        const QTextCursor cursor = textCursor();
        if (!AllowChange(cursor.selectionStart(), cursor.selectionEnd(), TProtectCause::InputMethod) || Room() <= 0) {
            event->accept();
            return;
        }
        QTextEdit::inputMethodEvent(event);
        TrimToMaxLength(m_lastChangeEnd);
        return;
    }
    QTextEdit::inputMethodEvent(event);
}

// Answers an index into m_links, or -1. The index holds only as long as the list is unchanged.
int TVorCustomRichEdit::LinkAt(const QPoint &viewportPos) const
{
    if (m_links.isEmpty())
        return -1;
    // Hit testing takes document coordinates, so the scroll offsets are added: y 30 in a view
    // scrolled down by 120 is 150 in the document.
    const QPointF documentPos(viewportPos.x() + horizontalScrollBar()->value(),
                              viewportPos.y() + verticalScrollBar()->value());
    // An exact hit gives -1 away from the text, so the blank space beside a link does not count as
    // the link.
    const int position = document()->documentLayout()->hitTest(documentPos, Qt::ExactHit);
    if (position < 0)
        return -1;
    for (qsizetype i = 0; i < m_links.size(); ++i)
        if (position >= m_links[i].Start && position < m_links[i].End)
            return int(i);
    return -1;
}

void TVorCustomRichEdit::mousePressEvent(QMouseEvent *event)
{
    // Forgets an earlier press first, so a middle button leaves no link waiting for a release.
    m_pressedLink = -1;
    if (m_autoUrlDetect && (event->button() == Qt::LeftButton || event->button() == Qt::RightButton)) {
        m_pressedLink = LinkAt(event->position().toPoint());
        m_pressedLinkButton = event->button();
    }
    QTextEdit::mousePressEvent(event);
}

void TVorCustomRichEdit::mouseReleaseEvent(QMouseEvent *event)
{
    QTextEdit::mouseReleaseEvent(event);
    // The member is cleared before any handler runs; the local copy decides about this release.
    const int pressed = m_pressedLink;
    m_pressedLink = -1;
    // A link is clicked when the button goes down and up on the same link.
    if (pressed >= 0 && event->button() == m_pressedLinkButton && LinkAt(event->position().toPoint()) == pressed) {
        // The index is valid because LinkAt has just answered the same one. The link and its text
        // are copied before the event, so the handler may change the content.
        const TUrlRange link = m_links[pressed];
        const QString text = GetTextRange(link.Start, link.End);
        // A handler gets both buttons and replaces the default action. Without one, a left click
        // opens the link and a right click leads only to the menu.
        if (OnURLClick)
            OnURLClick(this, text, event->button());
        else if (event->button() == Qt::LeftButton)
            OpenUrlText(text);
    }
    if (event->button() == Qt::RightButton)
        ShowPopupMenu(event->globalPosition().toPoint());
}

void TVorCustomRichEdit::mouseMoveEvent(QMouseEvent *event)
{
    QTextEdit::mouseMoveEvent(event);
    // While a button is held, as when dragging a selection, the pointer shape is left alone.
    if (event->buttons() == Qt::NoButton)
        viewport()->setCursor(LinkAt(event->position().toPoint()) >= 0 ? Qt::PointingHandCursor : Qt::IBeamCursor);
}

void TVorCustomRichEdit::contextMenuEvent(QContextMenuEvent *event)
{
    // The mouse opens the menu when its right button comes up.
    if (event->reason() != QContextMenuEvent::Mouse)
        ShowPopupMenu(viewport()->mapToGlobal(cursorRect().center()));
    event->accept();
}

void TVorCustomRichEdit::ShowPopupMenu(const QPoint &globalPos)
{
    m_popup->UpdateItems();
    m_popup->popup(globalPos);
}

void TVorCustomRichEdit::focusInEvent(QFocusEvent *event)
{
    QTextEdit::focusInEvent(event);
    UpdateSelectionPalette();
}

void TVorCustomRichEdit::focusOutEvent(QFocusEvent *event)
{
    QTextEdit::focusOutEvent(event);
    UpdateSelectionPalette();
}

void TVorCustomRichEdit::resizeEvent(QResizeEvent *event)
{
    QTextEdit::resizeEvent(event);
    // The rectangle is in client pixels and is applied again after QTextEdit has handled the new
    // size; an empty one needs nothing.
    if (!m_textRect.isEmpty())
        SetTextRect(m_textRect);
}

// --- clipboard

QMimeData *TVorCustomRichEdit::createMimeDataFromSelection() const
{
    const QTextCursor cursor = textCursor();
    auto *mime = new QMimeData;
    // Qt marks paragraph and line breaks in selected text with Unicode separators, which other
    // programs may not take as line ends; hence the replacements.
    QString text = cursor.selectedText();
    text.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
    text.replace(QChar::LineSeparator, QStringLiteral("\r\n"));
    text.remove(QChar::ObjectReplacementCharacter); // objects are no text
    mime->setText(text);
    TRtfWriteOptions options;
    options.Start = cursor.selectionStart();
    options.End = cursor.selectionEnd();
    options.DefaultFormat = m_defaultFormat;
    mime->setData(Clipboard::MimeTypeOf(RichTextFormat), WriteRtf(*document(), options));
    // The same options serve again, so both RTF forms cover the same range and differ only in
    // their objects.
    options.NoObjects = true;
    mime->setData(Clipboard::MimeTypeOf(RichTextWithoutObjects), WriteRtf(*document(), options));
    return mime;
}

bool TVorCustomRichEdit::canInsertFromMimeData(const QMimeData *source) const
{
    return source->hasText() || !RtfOf(source).isEmpty();
}

void TVorCustomRichEdit::insertFromMimeData(const QMimeData *source)
{
    if (isReadOnly())
        return;
    QTextCursor cursor = textCursor();
    if (!AllowChange(cursor.selectionStart(), cursor.selectionEnd(), TProtectCause::Paste))
        return;
    const QByteArray rtf = RtfOf(source);
    // Plain-text mode never tries the RTF; otherwise the plain text is the fallback when InsertRtf
    // answers false.
    if (m_plainText || !InsertRtf(rtf, cursor)) {
        QString text = source->text();
        // CR LF has to go first: replacing single CRs first would turn "a\r\nb" into two breaks
        // instead of one.
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        text.replace(u'\r', u'\n');
        cursor.insertText(text);
    }
    setTextCursor(cursor);
    ensureCursorVisible();
    // The limit is applied only after the insertion, so a paste that is too long keeps as much of
    // its beginning as fits.
    TrimToMaxLength(cursor.position());
}

void TVorCustomRichEdit::RememberClipboard(const QString &selected)
{
    // Has to run after the copy or cut, when the clipboard already holds the new content.
    m_copied = QGuiApplication::clipboard()->mimeData();
    m_copiedObjects = int(selected.count(QChar::ObjectReplacementCharacter));
    // For two letters, an object and another letter this gives 1 object and 3 characters; a
    // paragraph break counts as one character.
    m_copiedChars = int(selected.size()) - m_copiedObjects;
}

void TVorCustomRichEdit::CopyToClipboard()
{
    const QString selected = textCursor().selectedText();
    // With nothing selected, the clipboard keeps what it had.
    if (selected.isEmpty())
        return;
    copy();
    RememberClipboard(selected);
}

void TVorCustomRichEdit::CutToClipboard()
{
    const QTextCursor cursor = textCursor();
    if (isReadOnly() || !cursor.hasSelection())
        return;
    if (!AllowChange(cursor.selectionStart(), cursor.selectionEnd(), TProtectCause::Cut))
        return;
    // Taken before cut(), which removes the selection.
    const QString selected = cursor.selectedText();
    cut();
    RememberClipboard(selected);
}

void TVorCustomRichEdit::PasteFromClipboard()
{
    if (isReadOnly())
        return;
    // Leads to insertFromMimeData, where protection and the length limit are applied.
    paste();
}

void TVorCustomRichEdit::ClearSelection()
{
    QTextCursor cursor = textCursor();
    if (isReadOnly() || !cursor.hasSelection())
        return;
    if (!AllowChange(cursor.selectionStart(), cursor.selectionEnd(), TProtectCause::Delete))
        return;
    cursor.removeSelectedText();
    setTextCursor(cursor);
}

bool TVorCustomRichEdit::CanPaste() const
{
    if (isReadOnly())
        return false;
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    // The clipboard may have no data to give, so the pointer is tested first.
    return data && canInsertFromMimeData(data);
}
