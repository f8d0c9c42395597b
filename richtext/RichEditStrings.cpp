/*
 * Gives access by line to a rich-text control's text and streams that text in and out as RTF or
 * plain text. Line edits turn a line index into a character position through the control, then
 * change its document with a cursor while a TInternalChange lives. File operations pick a format
 * by extension and hand over to the stream operations, which go by the stream format and, when it
 * is sfDefault, by the control's plain-text setting.
 */
#include "richtext/RichEditStrings.h"

#include "platform/text/AnsiText.h"
#include "platform/ByteStream.h"
#include "richtext/RtfReader.h"
#include "richtext/RtfWriter.h"
#include "richtext/VorRichEdit.h"

#include <QFileInfo>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace {

QString FromUtf16Le(const QByteArray &bytes)
{
    // An odd last byte is half a character: it is dropped.
    const qsizetype units = bytes.size() / 2;
    QString text(units, Qt::Uninitialized);
    // The uchar casts keep bytes of 0x80 and up from being sign-extended where char is signed.
    // Bytes 2D 4E give 0x2D | 0x4E00, the unit 0x4E2D.
    for (qsizetype i = 0; i < units; ++i)
        text[i] = QChar(char16_t(uchar(bytes[2 * i]) | uchar(bytes[2 * i + 1]) << 8));
    return text;
}

// Writes the low byte first and no byte order mark; a surrogate pair goes out as its two units.
QByteArray ToUtf16Le(const QString &text)
{
    QByteArray bytes(text.size() * 2, '\0');
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        bytes[2 * i] = char(unit & 0xFF);
        bytes[2 * i + 1] = char(unit >> 8);
    }
    return bytes;
}

QString Normalised(QString text)
{
    // CR LF goes first: were single CRs replaced before it, one CR LF would become two breaks.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    return text;
}

// The stream format of a file by its extension, if it names one.
bool FormatOfFile(const QString &path, TRichStreamFormat &format)
{
    const QString extension = QFileInfo(path).suffix().toLower();
    if (extension == QLatin1String("txt")) {
        format = sfPlainText;
        return true;
    }
    if (extension == QLatin1String("rtf")) {
        format = sfRichText;
        return true;
    }
    return false;
}

// Sets the stream format for the length of a file operation.
class TFormatScope
{
public:
    TFormatScope(TRichEditStrings &lines, const QString &path) : m_lines(lines), m_saved(lines.GetStreamFormat())
    {
        TRichStreamFormat format;
        // Another extension, or none, leaves the stream format as it was set.
        if (FormatOfFile(path, format))
            lines.SetStreamFormat(format);
    }
    ~TFormatScope() { m_lines.SetStreamFormat(m_saved); }

private:
    TRichEditStrings &m_lines;
    TRichStreamFormat m_saved;
};

} // namespace

bool TRichEditStrings::LoadsRtf() const
{
    return m_streamFormat == sfRichText || (m_streamFormat == sfDefault && !m_owner->GetPlainText());
}

bool TRichEditStrings::SavesRtf() const
{
    return LoadsRtf();
}

// --- lines

int TRichEditStrings::Count() const
{
    const int end = m_owner->TextLength();
    // Empty text is one line of length 0 and counts as 0; "a" with a break after it is two lines
    // and counts as 1.
    const int lines = m_owner->LineFromChar(end) + 1;
    // An empty last line is no line of the text.
    return m_owner->LineLength(end) == 0 ? lines - 1 : lines;
}

QString TRichEditStrings::Get(int index) const
{
    if (index < 0)
        return QString();
    const int start = m_owner->LineIndex(index);
    if (start < 0)
        return QString();
    return m_owner->GetTextRange(start, start + m_owner->LineLength(start));
}

void TRichEditStrings::Put(int index, const QString &text)
{
    if (index < 0)
        return;
    const int start = m_owner->LineIndex(index);
    if (start < 0)
        return;
    TVorCustomRichEdit::TInternalChange internal(*m_owner);
    QTextCursor cursor(m_owner->document());
    cursor.setPosition(start);
    cursor.setPosition(start + m_owner->LineLength(start), QTextCursor::KeepAnchor);
    // The edit block makes one undo step of the change. The first insertText replaces the selected
    // line, and each further paragraph starts a block of its own.
    cursor.beginEditBlock();
    const QStringList paragraphs = Normalised(text).split(u'\n');
    for (qsizetype i = 0; i < paragraphs.size(); ++i) {
        if (i > 0)
            cursor.insertBlock();
        cursor.insertText(paragraphs[i]);
    }
    cursor.endEditBlock();
}

void TRichEditStrings::Insert(int index, const QString &text)
{
    if (index < 0)
        return;
    TVorCustomRichEdit::TInternalChange internal(*m_owner);
    const QStringList paragraphs = Normalised(text).split(u'\n');
    QTextCursor cursor(m_owner->document());
    int start = m_owner->LineIndex(index);
    bool breakFirst = false;
    if (start < 0) {
        // Past the last line: after the previous line, when it has text.
        const int previous = m_owner->LineIndex(index - 1);
        if (previous < 0)
            return;
        const int length = m_owner->LineLength(previous);
        // An empty previous line means that index lies beyond Count(), where nothing is inserted.
        if (length == 0)
            return;
        start = previous + length;
        breakFirst = true;
    }
    cursor.setPosition(start);
    cursor.beginEditBlock();
    if (breakFirst)
        cursor.insertBlock();
    for (qsizetype i = 0; i < paragraphs.size(); ++i) {
        if (i > 0)
            cursor.insertBlock();
        cursor.insertText(paragraphs[i]);
    }
    // Before an existing line the new text needs a break behind it; past the last line the break
    // went in ahead of it. With lines a and b, inserting c at 1 gives a, c, b, and at 2 gives a,
    // b, c.
    if (!breakFirst)
        cursor.insertBlock();
    cursor.endEditBlock();
}

void TRichEditStrings::Delete(int index)
{
    if (index < 0)
        return;
    const int start = m_owner->LineIndex(index);
    if (start < 0)
        return;
    // Ending at the start of the next line takes a paragraph's break along, so that the lines
    // below move up. The last line has no next one: its text goes, and a break before it stays.
    int end = m_owner->LineIndex(index + 1);
    if (end < 0)
        end = start + m_owner->LineLength(start);
    TVorCustomRichEdit::TInternalChange internal(*m_owner);
    QTextCursor cursor(m_owner->document());
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
}

void TRichEditStrings::Clear()
{
    m_owner->Clear();
}

QString TRichEditStrings::GetText() const
{
    return m_owner->GetText();
}

void TRichEditStrings::SetText(const QString &text)
{
    m_owner->ResetContent(text);
}

void TRichEditStrings::Assign(const QStringList &lines)
{
    SetText(lines.join(QStringLiteral("\r\n")));
}

void TRichEditStrings::BeginUpdate()
{
    // Calls may nest; just the outermost one turns updates off.
    if (m_updateCount++ == 0 && m_owner->isVisible())
        m_owner->setUpdatesEnabled(false);
}

void TRichEditStrings::EndUpdate()
{
    // An end without a begin stops at the first test, so the count cannot fall below 0.
    if (m_updateCount == 0 || --m_updateCount > 0)
        return;
    m_owner->setUpdatesEnabled(true);
    m_owner->viewport()->update();
}

// --- streams

void TRichEditStrings::LoadFromStream(ByteStream &stream)
{
    const qint64 position = stream.Position();
    const bool selection = m_streamMode & smSelection;

    // Reads the bytes in one format and tells whether that format took them. It rewinds first,
    // since an earlier attempt may have moved the stream. Plain text takes whatever bytes can be
    // read; RTF also needs IsRtf to accept them.
    auto attempt = [&](bool rtf, bool withModes) {
        stream.SetPosition(position);
        QByteArray data;
        try {
            data = stream.ReadBytes(stream.Remaining());
        } catch (const Exception &) {
            return false;
        }
        // The second attempt comes without modes: smSelection and smUnicode do not count, plain
        // text is read as ANSI, and the result replaces the whole content.
        const bool toSelection = withModes && selection;
        TVorCustomRichEdit::TInternalChange internal(*m_owner);
        m_owner->ClearFormatCache();
        if (rtf) {
            if (!IsRtf(data))
                return false;
            QTextCursor cursor = m_owner->textCursor();
            if (toSelection) {
                InsertRtf(data, cursor);
            } else {
                ReadRtf(data, *m_owner->document());
                // After a load of the whole text, undo cannot lead back into the content it
                // replaced.
                m_owner->document()->clearUndoRedoStacks();
            }
            if (m_owner->GetPlainText())
                m_owner->ResetContent(m_owner->GetText()); // plain text keeps no formats
            return true;
        }
        const QString text = withModes && (m_streamMode & smUnicode) ? FromUtf16Le(data) : FromAnsi(data);
        if (toSelection) {
            QTextCursor cursor = m_owner->textCursor();
            const QStringList paragraphs = Normalised(text).split(u'\n');
            cursor.beginEditBlock();
            for (qsizetype i = 0; i < paragraphs.size(); ++i) {
                if (i > 0)
                    cursor.insertBlock();
                cursor.insertText(paragraphs[i]);
            }
            cursor.endEditBlock();
        } else {
            m_owner->ResetContent(text);
        }
        return true;
    };

    const bool rtf = LoadsRtf();
    // What the chosen format refuses is read again as the other one.
    if (!attempt(rtf, true) && !attempt(!rtf, false))
        throw EOutOfResources(QStringLiteral("Failed to Load Stream"));
    QTextCursor start(m_owner->document());
    m_owner->setTextCursor(start);
    m_owner->ensureCursorVisible();
    if (m_owner->GetAutoURLDetect())
        m_owner->DetectUrls();
}

void TRichEditStrings::SaveToStream(ByteStream &stream) const
{
    const QTextCursor cursor = m_owner->textCursor();
    const bool selection = m_streamMode & smSelection;
    QByteArray data;
    if (SavesRtf()) {
        TRtfWriteOptions options;
        if (selection) {
            options.Start = cursor.selectionStart();
            options.End = cursor.selectionEnd();
        }
        options.NoObjects = m_streamMode & smNoObjects;
        options.DefaultFormat = m_owner->DefaultCharFormat();
        data = WriteRtf(*m_owner->document(), options);
    } else {
        QString text;
        if (selection) {
            text = m_owner->GetSelText();
            // Vertical tabs become CR first, so that the next step gives them CR LF along with the
            // other CRs.
            text.replace(u'\v', u'\r');
            text.replace(QStringLiteral("\r"), QStringLiteral("\r\n"));
        } else {
            text = m_owner->GetText();
        }
        data = m_streamMode & smUnicode ? ToUtf16Le(text) : ToAnsi(text);
    }
    try {
        stream.WriteBuffer(data.constData(), data.size());
    } catch (const Exception &) {
        throw EOutOfResources(QStringLiteral("Failed to Save Stream"));
    }
}

void TRichEditStrings::LoadFromFile(const QString &path)
{
    // The destructor puts the format back even when opening or reading the file throws.
    TFormatScope scope(*this, path);
    FileStream stream(path, FileStream::OpenRead);
    LoadFromStream(stream);
}

void TRichEditStrings::SaveToFile(const QString &path)
{
    TFormatScope scope(*this, path);
    FileStream stream(path, FileStream::Create);
    SaveToStream(stream);
}
