#include "model/RichTextMemo.h"

TRichTextMemo::TScope::TScope(TRichTextMemo &memo) : m_memo(memo)
{
    ++m_memo.m_depth;
}

TRichTextMemo::TScope::~TScope()
{
    if (--m_memo.m_depth > 0)
        return;
    m_memo.m_plainTexts.clear();
    m_memo.m_plainTextOfNone.reset();
    m_memo.m_rtfs.clear();
}

std::optional<QString> TRichTextMemo::PlainTextOf(const QByteArray *rtf) const
{
    if (!Active())
        return std::nullopt;
    if (!rtf)
        return m_plainTextOfNone;
    const auto found = m_plainTexts.constFind(*rtf);
    if (found == m_plainTexts.cend())
        return std::nullopt;
    return *found;
}

void TRichTextMemo::KeepPlainText(const QByteArray *rtf, const QString &text)
{
    if (!Active())
        return;
    if (rtf)
        m_plainTexts.insert(*rtf, text);
    else
        m_plainTextOfNone = text;
}

std::optional<QByteArray> TRichTextMemo::RtfOf(const FontData &font, const QString &text) const
{
    if (!Active())
        return std::nullopt;
    const auto found = m_rtfs.constFind(RtfKey(font, text));
    if (found == m_rtfs.cend())
        return std::nullopt;
    return *found;
}

void TRichTextMemo::KeepRtf(const FontData &font, const QString &text, const QByteArray &rtf)
{
    if (Active())
        m_rtfs.insert(RtfKey(font, text), rtf);
}

QString TRichTextMemo::RtfKey(const FontData &font, const QString &text)
{
    // Every field the control's default font takes, then the text; the
    // name's length first, so that no name runs into the numbers.
    return QString::number(font.Name.size()) + u':' + font.Name + u'|' + QString::number(font.Size) + u'|' +
           QString::number(font.Charset) + u'|' + QString::number(font.Color) + u'|' + QString::number(font.Style) +
           u'|' + QString::number(int(font.Pitch)) + u'|' + QString::number(font.Orientation) + u'|' +
           QString::number(font.PixelHeight) + u'|' + QString::number(font.PixelHeightSize) + u'|' + text;
}
