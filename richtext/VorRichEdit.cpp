/*
 * Runs a rich-text edit control on top of QTextEdit, with a default format, access to text and
 * selection, line queries, search and link marking. The attribute objects send their changes
 * through MergeCharFormat and ChangeParagraphs, which work inside a TInternalChange scope so that
 * OnChange and OnSelectionChange stay quiet. On a document change, contentsChange first shifts the
 * known links and notes the touched range; contentsChanged then searches that range again, checks
 * the wanted size and reports the change. Line queries lay out the text they need before counting,
 * so they also answer for a control never shown.
 */
#include "richtext/VorRichEdit.h"

#include "platform/FindDialog.h"
#include "richtext/LayoutBound.h"
#include "richtext/RichDocumentLayout.h"
#include "richtext/PopupRichMenu.h"
#include "richtext/RichEditStrings.h"
#include "richtext/RichFormat.h"
#include "richtext/RichObjects.h"
#include "richtext/RichPrint_p.h"
#include "richtext/TextAttributes.h"

#include <QAbstractTextDocumentLayout>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <cmath>

namespace {

// Splits plain text at CR LF, LF and CR alike.
QStringList Paragraphs(const QString &text)
{
    QString normal = text;
    // The pair must go first: replacing lone CRs before it would turn each CR LF into two breaks
    // and add an empty paragraph. "a\r\nb\rc" gives three parts.
    normal.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    normal.replace(u'\r', u'\n');
    return normal.split(u'\n');
}

// Lays the text out whole up to the block, the block included, whether the
// control is shown or not.
void LayOutThrough(const QTextDocument &document, const QTextBlock &block)
{
    // A document with another kind of layout is left as it is.
    if (auto *layout = dynamic_cast<TRichDocumentLayout *>(document.documentLayout()))
        layout->LayOutBlock(block);
}

// Display lines of a block; a block not laid out yet counts as one.
int LineCountOf(const QTextBlock &block)
{
    const QTextLayout *layout = block.layout();
    return layout && layout->lineCount() > 0 ? layout->lineCount() : 1;
}

} // namespace

TVorCustomRichEdit::TInternalChange::TInternalChange(TVorCustomRichEdit &edit) : m_edit(edit)
{
    // A counter rather than a flag, so that an inner scope can end without ending the outer one.
    ++m_edit.m_internalChanges;
}

TVorCustomRichEdit::TInternalChange::~TInternalChange()
{
    --m_edit.m_internalChanges;
}

TVorCustomRichEdit::TVorCustomRichEdit(QWidget *parent)
    : QTextEdit(parent), m_defaultAttributes(std::make_unique<TVorTextAttributes>(this, atDefaultText)),
      m_selectionAttributes(std::make_unique<TVorTextAttributes>(this, atSelected)),
      m_wordAttributes(std::make_unique<TVorTextAttributes>(this, atWord)),
      m_paragraph(std::make_unique<TVorParaAttributes>(this)), m_lines(std::make_unique<TRichEditStrings>(this)),
      m_popup(std::make_unique<TPopupRichMenu>(this))
{
    // The layout first: object handlers go to the document's layout. A
    // control never shown (converting or measuring a cell's text) lays out
    // only what it asks for itself.
    TRichDocumentLayout::Install(*document())->SetView(viewport());
    InstallObjectHandler(document());
    document()->setDocumentMargin(1);
    setAcceptRichText(true);
    setFocusPolicy(Qt::StrongFocus);
    setTabChangesFocus(!m_wantTabs);
    setLineWrapMode(QTextEdit::WidgetWidth);
    resize(185, 89);

    connect(document(), &QTextDocument::contentsChange, this,
            [this](int position, int removed, int added) {
                // This signal comes before contentsChanged and is the only one that carries the
                // counts needed to shift the links.
                m_lastChangeEnd = position + added;
                UrlsChanged(position, removed, added);
            });
    connect(document(), &QTextDocument::contentsChanged, this, [this] { ContentsChanged(); });
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this, [this] {
        if (OnResizeRequest)
            RequestResize();
    });
    auto selectionChanged = [this, anchor = -1, position = -1]() mutable {
        const QTextCursor cursor = textCursor();
        if (cursor.anchor() == anchor && cursor.position() == position)
            return;
        anchor = cursor.anchor();
        position = cursor.position();
        if (!IsInternalChange() && OnSelectionChange)
            OnSelectionChange(this);
    };
    connect(this, &QTextEdit::cursorPositionChanged, this, selectionChanged);
    connect(this, &QTextEdit::selectionChanged, this, selectionChanged);

    // Runs through the default attributes, which must exist by now, and gives the still empty
    // document its first format.
    SetFont(m_font);
    UpdateScrollBars();
    UpdateSelectionPalette();
    SetBorderStyle(m_borderStyle);
    document()->clearUndoRedoStacks(); // setting up is nothing to undo
}

TVorCustomRichEdit::~TVorCustomRichEdit()
{
    // The document and its layout outlive this part of the object: their
    // signals must not reach it any more.
    QObject::disconnect(document(), nullptr, this, nullptr);
    QObject::disconnect(document()->documentLayout(), nullptr, this, nullptr);
    QObject::disconnect(this, nullptr, this, nullptr);

    // Text this control put on the clipboard stays there unless the handler
    // says otherwise.
    QClipboard *clipboard = QGuiApplication::clipboard();
    // If something else was copied since, the pointers differ and the clipboard is left alone. The
    // handler may turn save to false to have it emptied.
    if (m_copied && clipboard->mimeData() == m_copied) {
        bool save = true;
        if (OnSaveClipboard)
            OnSaveClipboard(this, m_copiedObjects, m_copiedChars, save);
        if (!save)
            clipboard->clear();
    }
}

// --- properties

void TVorCustomRichEdit::SetAlignment(TAlignment value)
{
    m_alignment = value;
    const Qt::Alignment align = ToQtAlignment(value);
    ChangeAllParagraphs([align](QTextBlockFormat &format) { format.setAlignment(align); });
}

void TVorCustomRichEdit::SetAutoURLDetect(bool value)
{
    if (m_autoUrlDetect == value)
        return;
    m_autoUrlDetect = value;
    if (value) {
        DetectUrls();
    } else {
        // The marks are extra selections drawn over the text, so taking them away changes neither
        // the document nor its undo history.
        m_links.clear();
        setExtraSelections({});
    }
}

void TVorCustomRichEdit::SetHideScrollBars(bool value)
{
    m_hideScrollBars = value;
    UpdateScrollBars();
}

void TVorCustomRichEdit::SetHideSelection(bool value)
{
    m_hideSelection = value;
    UpdateSelectionPalette();
}

void TVorCustomRichEdit::SetPlainText(bool value)
{
    if (m_plainText == value)
        return;
    if (value) {
        // Plain text keeps the text only, in the default format.
        const QString text = GetText();
        // Set before the text goes back in. ResetContent then writes it in the default format and
        // starts a new undo history.
        m_plainText = true;
        setAcceptRichText(false);
        ResetContent(text);
    } else {
        // Switching back only lifts the restriction: the text stays, still in the default format.
        m_plainText = false;
        setAcceptRichText(true);
    }
}

TRichStreamFormat TVorCustomRichEdit::GetStreamFormat() const
{
    return m_lines->GetStreamFormat();
}

void TVorCustomRichEdit::SetStreamFormat(TRichStreamFormat value)
{
    m_lines->SetStreamFormat(value);
}

TRichStreamModes TVorCustomRichEdit::GetStreamMode() const
{
    return m_lines->GetStreamMode();
}

void TVorCustomRichEdit::SetStreamMode(TRichStreamModes value)
{
    m_lines->SetStreamMode(value);
}

void TVorCustomRichEdit::SetUndoLimit(int value)
{
    // Zero or less turns the undo history off, which also drops the steps recorded so far.
    m_undoLimit = qMax(0, value);
    document()->setUndoRedoEnabled(m_undoLimit > 0);
}

void TVorCustomRichEdit::SetScrollBars(TScrollStyle value)
{
    m_scrollBars = value;
    UpdateScrollBars();
}

void TVorCustomRichEdit::SetBorderStyle(TBorderStyle value)
{
    m_borderStyle = value;
    setFrameShape(value == bsSingle ? QFrame::StyledPanel : QFrame::NoFrame);
}

void TVorCustomRichEdit::SetWantTabs(bool value)
{
    m_wantTabs = value;
    setTabChangesFocus(!value);
}

void TVorCustomRichEdit::SetWordWrap(bool value)
{
    m_wordWrap = value;
    setLineWrapMode(value ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
    UpdateScrollBars();
}

void TVorCustomRichEdit::SetColor(TColor value)
{
    m_color = value;
    UpdateSelectionPalette();
}

void TVorCustomRichEdit::SetFont(const FontData &font)
{
    m_font = font;
    m_defaultAttributes->AssignFont(font);
}

bool TVorCustomRichEdit::GetModified() const
{
    return document()->isModified();
}

void TVorCustomRichEdit::SetModified(bool value)
{
    document()->setModified(value);
}

void TVorCustomRichEdit::SetTextRect(const QRect &rect)
{
    m_textRect = rect;
    if (rect.isEmpty()) {
        setViewportMargins(0, 0, 0, 0);
        return;
    }
    // Margins of the client area around the rectangle, right and bottom
    // exclusive.
    const QRect client = contentsRect();
    // In a client area of 185 by 89, a rectangle at 4, 2 of size 100 by 50 leaves 4 on the left, 2
    // on top, 81 on the right and 37 at the bottom. A rectangle reaching outside gives 0, not a
    // negative margin.
    setViewportMargins(qMax(0, rect.left()), qMax(0, rect.top()), qMax(0, client.width() - (rect.x() + rect.width())),
                       qMax(0, client.height() - (rect.y() + rect.height())));
}

void TVorCustomRichEdit::UpdateScrollBars()
{
    auto policy = [this](bool wanted) {
        if (!wanted)
            return Qt::ScrollBarAlwaysOff;
        // Hiding means that a wanted bar shows only while there is something to scroll; otherwise
        // it stays in view.
        return m_hideScrollBars ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOn;
    };
    setVerticalScrollBarPolicy(policy(m_scrollBars == ssVertical || m_scrollBars == ssBoth));
    // A wrapped text never needs a horizontal bar.
    setHorizontalScrollBarPolicy(policy((m_scrollBars == ssHorizontal || m_scrollBars == ssBoth) && !m_wordWrap));
}

void TVorCustomRichEdit::UpdateSelectionPalette()
{
    QPalette palette = this->palette();
    const QColor base = ToQColor(m_color);
    palette.setColor(QPalette::Base, base);
    // The active colours are copied to the inactive state on each call, which also brings the
    // selection back after hiding is switched off. The hiding below must come after this, or it
    // would be overwritten.
    for (QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText}) {
        const QColor active = palette.color(QPalette::Active, role);
        palette.setColor(QPalette::Inactive, role, active);
    }
    if (m_hideSelection) {
        // Without the focus the selection looks like the rest of the text.
        palette.setColor(QPalette::Inactive, QPalette::Highlight, base);
        palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                         palette.color(QPalette::Inactive, QPalette::Text));
    }
    setPalette(palette);
}

// --- default format, content

void TVorCustomRichEdit::ApplyDefaultFormat()
{
    TInternalChange internal(*this);
    // Text without font properties of its own is drawn in the document's default font.
    document()->setDefaultFont(m_defaultFormat.font());
    // In plain mode the whole text follows the default format. Rich text that already holds
    // characters keeps its formats, and only an empty document takes the new one.
    if (m_plainText) {
        QTextCursor all(document());
        all.select(QTextCursor::Document);
        all.mergeCharFormat(m_defaultFormat);
        // Empty paragraphs hold no characters, so their format has to be merged apart.
        all.mergeBlockCharFormat(m_defaultFormat);
    } else if (TextLength() == 0) {
        QTextCursor(document()).setBlockCharFormat(m_defaultFormat);
    }
    if (m_plainText || TextLength() == 0)
        setCurrentCharFormat(m_defaultFormat);
}

void TVorCustomRichEdit::ResetContent(const QString &text)
{
    TInternalChange internal(*this);
    // Cached results belong to the old text and are dropped before it goes.
    ClearFormatCache();
    document()->clear();
    {
        // The text goes in as one change, laid out once it is all there.
        const TLayoutPause pause(*document());
        QTextCursor cursor(document());
        cursor.beginEditBlock();
        // The first paragraph is already there after clearing, so it only needs its format; the
        // loop adds blocks from the second one on.
        cursor.setBlockCharFormat(m_defaultFormat);
        const QStringList paragraphs = Paragraphs(text);
        for (qsizetype i = 0; i < paragraphs.size(); ++i) {
            if (i > 0)
                cursor.insertBlock(QTextBlockFormat(), m_defaultFormat);
            // An empty text still gives one empty entry, which leaves the single empty paragraph
            // as it is.
            if (!paragraphs[i].isEmpty())
                cursor.insertText(paragraphs[i], m_defaultFormat);
        }
        cursor.endEditBlock();
    }
    QTextCursor start(document());
    // Set after the layout pause has ended. The caret goes to the start, and text typed there
    // takes the default format.
    setTextCursor(start);
    setCurrentCharFormat(m_defaultFormat);
    // A new text starts a new history: there is no undoing to the old one.
    document()->clearUndoRedoStacks();
    if (m_autoUrlDetect)
        DetectUrls();
}

QString TVorCustomRichEdit::GetText() const
{
    return PlainTextOf(*document());
}

QString PlainTextOf(const QTextDocument &document)
{
    QString text;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        // Only the first paragraph stands at position 0, so the break goes between paragraphs and
        // not after the last. Each break is two characters here but one in the document, so
        // offsets into this text are not document positions.
        if (block.position() > 0)
            text += QStringLiteral("\r\n");
        RichFormat::AppendPlainText(text, block);
    }
    return text;
}

void TVorCustomRichEdit::SetText(const QString &text)
{
    // The reset keeps the handlers quiet, so OnChange is called here, once for the whole
    // replacement.
    ResetContent(text);
    if (OnChange)
        OnChange(this);
}

int TVorCustomRichEdit::TextLength() const
{
    // Qt counts the separator that ends the last paragraph, so an empty document has a count of 1
    // and a length of 0.
    return document()->characterCount() - 1;
}

void TVorCustomRichEdit::Clear()
{
    SetText(QString());
}

void TVorCustomRichEdit::ContentsChanged()
{
    // Formats change the layout as much as text does.
    ClearFormatCache();
    // A start of -1 means that no change is pending. The range is cleared afterwards so that the
    // next edit starts its own.
    if (m_autoUrlDetect && m_urlsFrom >= 0)
        DetectUrlsIn(m_urlsFrom, m_urlsTo);
    m_urlsFrom = m_urlsTo = -1;
    if (OnResizeRequest)
        RequestResize();
    if (!IsInternalChange() && OnChange)
        OnChange(this);
}

void TVorCustomRichEdit::DetectUrls()
{
    // A full search makes any pending range needless, so it is dropped along with the old links.
    m_urlsFrom = m_urlsTo = -1;
    m_links.clear();
    DetectUrlsIn(0, document()->characterCount());
}

void TVorCustomRichEdit::UrlsChanged(int position, int removed, int added)
{
    if (!m_autoUrlDetect)
        return;
    // The links after the change move with their text; those it touched go
    // and are found again with the rest of their paragraphs.
    const int shift = added - removed;
    const int removedEnd = position + removed;
    QList<TUrlRange> kept;
    kept.reserve(m_links.size());
    for (TUrlRange link : std::as_const(m_links)) {
        // Both comparisons are strict, so a link that merely touches the change is dropped too: a
        // character typed at its end may lengthen it.
        if (link.End < position) {
            kept.append(link);
        } else if (link.Start > removedEnd) {
            link.Start += shift;
            link.End += shift;
            kept.append(link);
        }
    }
    m_links = kept;
    // Carries an end of the pending range over this change: before it the position stays, from the
    // removed end on it shifts, and within the removed text it becomes the given fallback.
    const auto moved = [&](int at, int inside) {
        if (at < position)
            return at;
        return at >= removedEnd ? at + shift : inside;
    };
    if (m_urlsFrom < 0) {
        m_urlsFrom = position;
        m_urlsTo = position + added;
    } else {
        // Joins the older pending range with this change. With 10 to 15 pending, inserting 2
        // characters at 3 moves it to 12 to 17, and the union is 3 to 17.
        m_urlsFrom = qMin(moved(m_urlsFrom, position), position);
        m_urlsTo = qMax(moved(m_urlsTo, position + added), position + added);
    }
}

void TVorCustomRichEdit::DetectUrlsIn(int from, int to)
{
    // Whole paragraphs: a link never crosses one's end.
    const QTextBlock first = document()->findBlock(qMax(0, from));
    // The range may reach past the last valid position, since DetectUrls passes the full character
    // count, so it is cut back to one inside the document.
    const QTextBlock last = document()->findBlock(qMax(0, qMin(to, document()->characterCount() - 1)));
    if (!first.isValid() || !last.isValid())
        return;
    const int start = first.position();
    // The length counts the paragraph's separator, so this is where the next paragraph starts.
    const int end = last.position() + last.length();
    qsizetype at = 0;
    // The list is sorted by position, so the links of these paragraphs form one run, from at up to
    // after.
    while (at < m_links.size() && m_links[at].End < start)
        ++at;
    qsizetype after = at;
    while (after < m_links.size() && m_links[after].Start < end)
        ++after;
    m_links.remove(at, after - at);
    QList<TUrlRange> found;
    for (QTextBlock block = first; block.isValid(); block = block.next()) {
        for (const TUrlRange &range : FindUrls(block.text()))
            found.append({block.position() + range.Start, block.position() + range.End});
        if (block == last)
            break;
    }
    // Opens a gap where the old run stood and fills it, which keeps the list sorted for the next
    // search.
    m_links.insert(at, found.size(), TUrlRange{});
    std::copy(found.begin(), found.end(), m_links.begin() + at);
    // setExtraSelections replaces the whole set, so marks are built for all links, not just the
    // new ones. They leave the document unchanged and so cause no further change signal.
    QList<QTextEdit::ExtraSelection> marks;
    for (const TUrlRange &link : std::as_const(m_links)) {
        QTextEdit::ExtraSelection mark;
        mark.cursor = QTextCursor(document());
        mark.cursor.setPosition(link.Start);
        mark.cursor.setPosition(link.End, QTextCursor::KeepAnchor);
        mark.format.setForeground(QColor(Qt::blue));
        mark.format.setFontUnderline(true);
        marks.append(mark);
    }
    setExtraSelections(marks);
}

void TVorCustomRichEdit::RequestResize()
{
    // A control that was never shown has no layout yet, and nothing to ask.
    if (document()->pageSize().isNull())
        return;
    QAbstractTextDocumentLayout *layout = document()->documentLayout();
    // The last paragraph's bottom gives the height of the text. A bottom of 40.2 with a frame 1
    // wide asks for 41 + 2 = 43, rounded up so that the last line is not cut.
    const double bottom =
        layout->blockBoundingRect(document()->lastBlock()).bottom() + document()->documentMargin();
    const int frame = 2 * frameWidth();
    const QRect wanted(0, 0, width(), int(std::ceil(bottom)) + frame);
    // The same size is not asked for twice, so a handler that resizes the control does not set off
    // an endless round of requests.
    if (wanted.size() == m_requestedSize)
        return;
    m_requestedSize = wanted.size();
    DoResizeRequest(wanted);
}

void TVorCustomRichEdit::DoResizeRequest(const QRect &rect)
{
    if (OnResizeRequest)
        OnResizeRequest(this, rect);
}

void TVorCustomRichEdit::DoTextNotFound(const QString &findText)
{
    if (OnTextNotFound)
        OnTextNotFound(this, findText);
}

void TVorCustomRichEdit::DoCloseFindDialog(TFindDialog &dialog)
{
    if (OnCloseFindDialog)
        OnCloseFindDialog(this, dialog);
}

// --- formats for the attribute objects

QTextCharFormat TVorCustomRichEdit::CharFormatOf(TAttributeType kind) const
{
    // The default format lies underneath, so a property that the text does not set itself is
    // answered from the default.
    QTextCharFormat format = m_defaultFormat;
    if (kind == atDefaultText || m_plainText)
        return format;
    const QTextCursor cursor = textCursor();
    if (cursor.hasSelection()) {
        QTextCursor first(document());
        // A cursor answers the format of the character before it, so it has to stand one past the
        // selection's start to read the first selected character.
        first.setPosition(cursor.selectionStart() + 1);
        format.merge(first.charFormat());
    } else {
        format.merge(currentCharFormat());
    }
    return format;
}

void TVorCustomRichEdit::MergeCharFormat(TAttributeType kind, const QTextCharFormat &format)
{
    if (kind == atDefaultText || m_plainText) {
        // Plain text has one format: the default one.
        m_defaultFormat.merge(format);
        ApplyDefaultFormat();
        return;
    }
    TInternalChange internal(*this);
    QTextCursor cursor = textCursor();
    // The word is selected in a copy of the cursor, so the caret stays where it is. The merge
    // below then covers a selection, or the text typed next.
    if (kind == atWord && !cursor.hasSelection()) {
        QTextCursor word = cursor;
        word.select(QTextCursor::WordUnderCursor);
        if (word.hasSelection())
            word.mergeCharFormat(format);
    }
    mergeCurrentCharFormat(format);
}

QTextBlockFormat TVorCustomRichEdit::CurrentBlockFormat() const
{
    // Of several selected paragraphs, the first one answers.
    return document()->findBlock(textCursor().selectionStart()).blockFormat();
}

TNumberingStyle TVorCustomRichEdit::CurrentNumbering() const
{
    return RichFormat::NumberingOf(document()->findBlock(textCursor().selectionStart()));
}

void TVorCustomRichEdit::ChangeParagraphs(const std::function<void(QTextBlockFormat &)> &change)
{
    TInternalChange internal(*this);
    const QTextCursor selection = textCursor();
    // The paragraph holding the selection's end is included, even when the selection stops at its
    // very start. Without a selection both ends lie in the caret's paragraph.
    const QTextBlock last = document()->findBlock(selection.selectionEnd());
    QTextCursor edit(document());
    // The edit block makes one undo step of all the paragraphs.
    edit.beginEditBlock();
    for (QTextBlock block = document()->findBlock(selection.selectionStart()); block.isValid(); block = block.next()) {
        QTextBlockFormat format = block.blockFormat();
        // The callback gets a copy of each paragraph's format, which then replaces the old one
        // whole; what it leaves alone is written back unchanged.
        change(format);
        QTextCursor(block).setBlockFormat(format);
        if (block == last)
            break;
    }
    edit.endEditBlock();
}

void TVorCustomRichEdit::ChangeAllParagraphs(const std::function<void(QTextBlockFormat &)> &change)
{
    TInternalChange internal(*this);
    QTextCursor edit(document());
    edit.beginEditBlock();
    // Runs over the whole document whatever is selected, and leaves the user's cursor alone.
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        QTextBlockFormat format = block.blockFormat();
        change(format);
        QTextCursor(block).setBlockFormat(format);
    }
    edit.endEditBlock();
}

void TVorCustomRichEdit::SetParagraphNumbering(TNumberingStyle style)
{
    TInternalChange internal(*this);
    const QTextCursor selection = textCursor();
    const QTextBlock last = document()->findBlock(selection.selectionEnd());
    for (QTextBlock block = document()->findBlock(selection.selectionStart()); block.isValid(); block = block.next()) {
        // Only list membership and formats are meant to change here; the walk relies on the last
        // block staying valid until it is reached.
        RichFormat::SetNumbering(block, style);
        if (block == last)
            break;
    }
}

// --- selection and lines

int TVorCustomRichEdit::GetSelStart() const
{
    return textCursor().selectionStart();
}

void TVorCustomRichEdit::SetSelStart(int value)
{
    QTextCursor cursor = textCursor();
    // Moving without an anchor drops the selection. Positions outside the text are brought to its
    // nearest end.
    cursor.setPosition(qBound(0, value, TextLength()));
    setTextCursor(cursor);
}

int TVorCustomRichEdit::GetSelLength() const
{
    const QTextCursor cursor = textCursor();
    return cursor.selectionEnd() - cursor.selectionStart();
}

void TVorCustomRichEdit::SetSelLength(int value)
{
    QTextCursor cursor = textCursor();
    const int start = cursor.selectionStart();
    // Puts the anchor at the start first, so the caret ends up behind the selected text. In a text
    // of 10, a start of 8 with length 5 selects 8 to 10.
    cursor.setPosition(start);
    cursor.setPosition(qBound(0, start + value, TextLength()), QTextCursor::KeepAnchor);
    setTextCursor(cursor);
}

QString TVorCustomRichEdit::GetSelText() const
{
    const QTextCursor cursor = textCursor();
    return GetTextRange(cursor.selectionStart(), cursor.selectionEnd());
}

void TVorCustomRichEdit::SetSelText(const QString &text)
{
    // As the replace-selection request: one undo step, and the caret after
    // the new text, in view.
    QTextCursor cursor = textCursor();
    cursor.beginEditBlock();
    const QStringList paragraphs = Paragraphs(text);
    for (qsizetype i = 0; i < paragraphs.size(); ++i) {
        // The first part replaces the selection; each further part needs a new paragraph before
        // it.
        if (i > 0)
            cursor.insertBlock();
        cursor.insertText(paragraphs[i]);
    }
    // Nothing is inserted for an empty text, but the selection still has to go.
    if (paragraphs.isEmpty() || text.isEmpty())
        cursor.removeSelectedText();
    cursor.endEditBlock();
    setTextCursor(cursor);
    ensureCursorVisible();
}

QString TVorCustomRichEdit::GetTextRange(int startPos, int endPos) const
{
    const int length = TextLength();
    startPos = qBound(0, startPos, length);
    // A negative end means the end of the text. An end before the start gives an empty range: 7 to
    // 3 becomes 7 to 7.
    endPos = endPos < 0 ? length : qBound(startPos, endPos, length);
    QTextCursor cursor(document());
    cursor.setPosition(startPos);
    cursor.setPosition(endPos, QTextCursor::KeepAnchor);
    QString text = cursor.selectedText();
    // One character per break, unlike GetText, so that offsets into the result match document
    // positions.
    text.replace(QChar::ParagraphSeparator, u'\r');
    text.replace(QChar::LineSeparator, u'\v');
    return text;
}

TRichSelectionType TVorCustomRichEdit::SelectionType() const
{
    const QString text = textCursor().selectedText();
    if (text.isEmpty())
        return 0;
    // Each object stands in the text as one replacement character. Two letters and one object give
    // text, multiple characters and object; paragraph breaks count as characters.
    const int objects = int(text.count(QChar::ObjectReplacementCharacter));
    const int chars = int(text.size()) - objects;
    TRichSelectionType type = 0;
    if (chars > 0)
        type |= stText;
    if (chars > 1)
        type |= stMultiChar;
    if (objects > 0)
        type |= stObject;
    if (objects > 1)
        type |= stMultiObject;
    return type;
}

void TVorCustomRichEdit::SelectAll()
{
    selectAll();
}

bool TVorCustomRichEdit::CanUndo() const
{
    return document()->isUndoAvailable();
}

void TVorCustomRichEdit::Undo()
{
    undo();
}

int TVorCustomRichEdit::LineFromChar(int charIndex) const
{
    // A negative index stands for the caret.
    if (charIndex < 0)
        charIndex = textCursor().position();
    charIndex = qBound(0, charIndex, TextLength());
    // Lays the text out as far as needed.
    const QTextBlock target = document()->findBlock(charIndex);
    LayOutThrough(*document(), target);
    int line = 0;
    // Adds up the display lines of the paragraphs before the target. They must be laid out by now,
    // because a paragraph without a layout counts as one line.
    for (QTextBlock block = document()->begin(); block != target; block = block.next())
        line += LineCountOf(block);
    const QTextLayout *layout = target.layout();
    if (layout && layout->lineCount() > 0) {
        // Layouts count from their own paragraph's start, hence the subtraction.
        const QTextLine textLine = layout->lineForTextPosition(charIndex - target.position());
        if (textLine.isValid())
            line += textLine.lineNumber();
    }
    return line;
}

int TVorCustomRichEdit::LineIndex(int line) const
{
    if (line < 0)
        line = LineFromChar(-1);
    // Which paragraph holds the line is not known until the lines are counted, so everything is
    // laid out.
    LayOutThrough(*document(), document()->lastBlock());
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        const int count = LineCountOf(block);
        if (line < count) {
            const QTextLayout *layout = block.layout();
            if (!layout || layout->lineCount() == 0)
                return block.position();
            return block.position() + layout->lineAt(line).textStart();
        }
        line -= count;
    }
    return -1;
}

int TVorCustomRichEdit::LineLength(int charIndex) const
{
    if (charIndex < 0)
        charIndex = textCursor().position();
    charIndex = qBound(0, charIndex, TextLength());
    const QTextBlock block = document()->findBlock(charIndex);
    LayOutThrough(*document(), block);
    const QTextLayout *layout = block.layout();
    // Without laid-out lines the whole paragraph counts as one, less its separator.
    if (!layout || layout->lineCount() == 0)
        return block.length() - 1;
    const QTextLine textLine = layout->lineForTextPosition(charIndex - block.position());
    if (!textLine.isValid())
        return 0;
    int length = textLine.textLength();
    // A line ended by a line separator holds it; the separator is no text.
    const QString text = block.text();
    const int end = textLine.textStart() + length;
    if (length > 0 && end <= text.size() && text[end - 1] == QChar::LineSeparator)
        --length;
    return length;
}

QPoint TVorCustomRichEdit::GetCaretPos() const
{
    const int position = textCursor().position();
    const int line = LineFromChar(position);
    // The column goes in x and the display line in y, both from 0. The column counts characters
    // from the start of the wrapped line, not of the paragraph.
    return QPoint(position - LineIndex(line), line);
}

bool TVorCustomRichEdit::FindNext(const QString &text, TSearchTypes options)
{
    return Search(text, options, true);
}

bool TVorCustomRichEdit::Search(const QString &text, TSearchTypes options, bool forward)
{
    QTextDocument::FindFlags flags;
    if (options & stWholeWord)
        flags |= QTextDocument::FindWholeWords;
    if (options & stMatchCase)
        flags |= QTextDocument::FindCaseSensitively;
    if (!forward)
        flags |= QTextDocument::FindBackward;
    const QTextCursor selection = textCursor();
    // Starts behind the selection, or before it when going backwards, so a match just selected is
    // not found again. The search stops at the document's end and does not wrap round.
    const QTextCursor found =
        document()->find(text, forward ? selection.selectionEnd() : selection.selectionStart(), flags);
    if (found.isNull()) {
        DoTextNotFound(text);
        return false;
    }
    setTextCursor(found);
    return true;
}

TFindDialog &TVorCustomRichEdit::FindDialog(const QString &searchText)
{
    // Made on first use and kept, so the handlers are attached once. They read the dialog's
    // settings at each search, not when they are attached.
    if (!m_findDialog) {
        m_findDialog = new TFindDialog(this);
        m_findDialog->OnFind = [this] {
            TSearchTypes options = 0;
            if (m_findDialog->WholeWord())
                options |= stWholeWord;
            if (m_findDialog->MatchCase())
                options |= stMatchCase;
            Search(m_findDialog->FindText(), options, m_findDialog->Down());
        };
        m_findDialog->OnClose = [this] { DoCloseFindDialog(*m_findDialog); };
    }
    m_findDialog->SetFindText(searchText);
    m_findDialog->Execute();
    return *m_findDialog;
}

int TVorCustomRichEdit::ObjectCount() const
{
    // Neighbouring objects with equal formats share one fragment, so its length is added rather
    // than 1.
    int count = 0;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (RichFormat::IsObject(it.fragment().charFormat()))
                count += it.fragment().length();
    return count;
}

bool TVorCustomRichEdit::InsertObjectDialog()
{
    // No OLE servers on this platform: there is nothing to insert.
    return false;
}

bool TVorCustomRichEdit::ObjectPropertiesDialog()
{
    return false;
}

void SetRichEditLineSpacing(TVorCustomRichEdit &edit, int twips)
{
    // Covers all paragraphs, where the paragraph attributes reach only the selected ones. A
    // positive value is a least height, as with rule 3: 240 twips are 12 points. Zero or less goes
    // back to single spacing.
    edit.ChangeAllParagraphs([twips](QTextBlockFormat &format) {
        if (twips > 0)
            format.setLineHeight(RichFormat::TwipsToPixelsY(twips), QTextBlockFormat::MinimumHeight);
        else
            format.setLineHeight(0, QTextBlockFormat::SingleHeight);
    });
}
