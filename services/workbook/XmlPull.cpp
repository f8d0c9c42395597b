#include "services/workbook/XmlPull_p.h"

#include <cstring>

namespace {

constexpr size_t ChunkBytes = 64 * 1024;
constexpr size_t npos = std::string::npos;

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::string_view LocalOf(std::string_view qualified)
{
    const size_t colon = qualified.rfind(':');
    return colon == npos ? qualified : qualified.substr(colon + 1);
}

// A character that XML allows, by its code point.
bool IsXmlChar(quint32 code)
{
    return code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF) ||
           (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
}

// The code point of a character reference ("#38", "#x26"); 0 when it is
// none XML allows.
quint32 CharacterReference(std::string_view ref)
{
    if (ref.size() < 2 || ref[0] != '#')
        return 0;
    const bool hex = ref[1] == 'x';
    const size_t first = hex ? 2 : 1;
    if (first >= ref.size() || ref.size() - first > 8)
        return 0;
    quint32 code = 0;
    for (size_t i = first; i < ref.size(); ++i) {
        const char c = ref[i];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return 0;
        code = code * (hex ? 16 : 10) + quint32(digit);
        if (code > 0x10FFFF)
            return 0;
    }
    return IsXmlChar(code) ? code : 0;
}

void AppendUtf8(std::string &out, quint32 code)
{
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        out += char(0xC0 | (code >> 6));
        out += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += char(0xE0 | (code >> 12));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    } else {
        out += char(0xF0 | (code >> 18));
        out += char(0x80 | ((code >> 12) & 0x3F));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    }
}

// What one of XML's own entities stands for; 0 for any other name.
char PredefinedEntity(std::string_view name)
{
    if (name == "lt")
        return '<';
    if (name == "gt")
        return '>';
    if (name == "amp")
        return '&';
    if (name == "quot")
        return '"';
    if (name == "apos")
        return '\'';
    return 0;
}

} // namespace

TXmlPull::TXmlPull(TByteSource &source) : m_source(source)
{
    m_buffer.reserve(2 * ChunkBytes);
}

TXmlPull::TToken TXmlPull::Fail()
{
    m_token = Invalid;
    m_name = std::string_view();
    m_text = std::string_view();
    return m_token;
}

void TXmlPull::RaiseError()
{
    Fail();
}

bool TXmlPull::Fill()
{
    if (m_sourceEnded)
        return false;
    if (m_buffer.size() - m_pos > size_t(MaxTokenBytes)) {
        // One token larger than any part needs: the part is refused here.
        m_sourceEnded = true;
        m_overflow = true;
        return false;
    }
    for (;;) {
        const bool wide = m_wide.isValid();
        std::string &target = wide ? m_raw : m_buffer;
        const size_t old = wide ? 0 : m_buffer.size();
        target.resize(old + ChunkBytes);
        const qint64 n = m_source.Read(target.data() + old, qint64(ChunkBytes));
        if (n <= 0) {
            target.resize(old);
            m_sourceEnded = true;
            m_sourceFailed = n < 0;
            return false;
        }
        target.resize(old + size_t(n));
        if (!m_started) {
            m_started = true;
            const unsigned char *b = reinterpret_cast<const unsigned char *>(m_buffer.data() + old);
            if (n >= 2 && ((b[0] == 0xFF && b[1] == 0xFE) || (b[0] == 0xFE && b[1] == 0xFF))) {
                m_wide = QStringDecoder(b[0] == 0xFF ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
                m_raw.assign(m_buffer, old + 2, size_t(n) - 2);
                m_buffer.resize(old);
            } else if (n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
                m_buffer.erase(old, 3);
                if (size_t(n) == 3)
                    continue;
                return true;
            } else {
                return true;
            }
        }
        if (!m_wide.isValid())
            return true;
        const QString text = m_wide.decode(QByteArrayView(m_raw.data(), qsizetype(m_raw.size())));
        const QByteArray utf8 = text.toUtf8();
        m_buffer.append(utf8.constData(), size_t(utf8.size()));
        if (!utf8.isEmpty())
            return true;
    }
}

size_t TXmlPull::Find(size_t from, char c)
{
    for (;;) {
        if (from < m_buffer.size()) {
            const void *hit = std::memchr(m_buffer.data() + from, c, m_buffer.size() - from);
            if (hit)
                return size_t(static_cast<const char *>(hit) - m_buffer.data());
            from = m_buffer.size();
        }
        if (!Fill())
            return npos;
    }
}

size_t TXmlPull::Find(size_t from, std::string_view text)
{
    for (;;) {
        const size_t at = std::string_view(m_buffer).find(text, from);
        if (at != npos)
            return at;
        if (m_buffer.size() >= text.size())
            from = std::max(from, m_buffer.size() - text.size() + 1);
        if (!Fill())
            return npos;
    }
}

bool TXmlPull::CheckReferences(size_t from, size_t to, bool attribute, bool &plain) const
{
    plain = true;
    const char *b = m_buffer.data();
    for (size_t i = from; i < to; ++i) {
        const char c = b[i];
        if (c == '&') {
            plain = false;
            const void *semi = std::memchr(b + i + 1, ';', std::min<size_t>(to - i - 1, 12));
            if (!semi)
                return false;
            const size_t end = size_t(static_cast<const char *>(semi) - b);
            const std::string_view ref(b + i + 1, end - i - 1);
            if (!PredefinedEntity(ref) && !CharacterReference(ref))
                return false;
            i = end;
        } else if (c == '\r' || (attribute && (c == '\n' || c == '\t'))) {
            plain = false;
        } else if (c == '<' && attribute) {
            return false;
        }
    }
    return true;
}

void TXmlPull::AppendDecoded(QString &out, std::string_view raw, bool attribute)
{
    std::string text;
    text.reserve(raw.size());
    for (size_t i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        if (c == '&') {
            const size_t semi = raw.find(';', i + 1);
            if (semi == npos)
                break; // validated while reading: never
            const std::string_view ref = raw.substr(i + 1, semi - i - 1);
            if (const char entity = PredefinedEntity(ref))
                text += entity;
            else if (const quint32 code = CharacterReference(ref))
                AppendUtf8(text, code);
            i = semi;
        } else if (c == '\r') {
            // "\r\n" and a lone "\r" are one line end.
            if (i + 1 < raw.size() && raw[i + 1] == '\n')
                ++i;
            text += attribute ? ' ' : '\n';
        } else if (attribute && (c == '\n' || c == '\t')) {
            text += ' ';
        } else {
            text += c;
        }
    }
    out += QString::fromUtf8(text.data(), qsizetype(text.size()));
}

void TXmlPull::AppendText(QString &out) const
{
    if (m_token != Characters)
        return;
    if (m_textPlain) {
        out += QString::fromUtf8(m_text.data(), qsizetype(m_text.size()));
    } else if (m_textCdata) {
        // Character data sections replace nothing but line ends.
        std::string text(m_text);
        std::string normal;
        normal.reserve(text.size());
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\r') {
                if (i + 1 < text.size() && text[i + 1] == '\n')
                    ++i;
                normal += '\n';
            } else {
                normal += text[i];
            }
        }
        out += QString::fromUtf8(normal.data(), qsizetype(normal.size()));
    } else {
        AppendDecoded(out, m_text, false);
    }
}

bool TXmlPull::RawAttribute(std::string_view localName, std::string_view &raw) const
{
    if (m_token != StartElement)
        return false;
    const char *b = m_buffer.data();
    for (const TAttribute &a : m_attributes) {
        if (std::string_view(b + a.LocalAt, a.LocalSize) == localName) {
            raw = std::string_view(b + a.ValueAt, a.ValueSize);
            return true;
        }
    }
    return false;
}

QString TXmlPull::Attribute(std::string_view localName) const
{
    if (m_token != StartElement)
        return QString();
    const char *b = m_buffer.data();
    for (const TAttribute &a : m_attributes) {
        if (std::string_view(b + a.LocalAt, a.LocalSize) != localName)
            continue;
        const std::string_view raw(b + a.ValueAt, a.ValueSize);
        if (a.Plain)
            return QString::fromUtf8(raw.data(), qsizetype(raw.size()));
        QString out;
        AppendDecoded(out, raw, true);
        return out;
    }
    return QString();
}

bool TXmlPull::ReadStartTag(size_t at)
{
    // The closing ">" outside quoted values ("[>=100]" may stand in one).
    size_t j = at + 1;
    char quote = 0;
    for (;;) {
        if (j >= m_buffer.size() && !Fill())
            return false;
        const char c = m_buffer[j];
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            break;
        } else if (c == '<') {
            return false;
        }
        ++j;
    }
    const char *b = m_buffer.data();
    size_t end = j;
    const bool empty = end > at + 1 && b[end - 1] == '/';
    if (empty)
        --end;
    size_t i = at + 1;
    const size_t nameAt = i;
    while (i < end && !IsSpace(b[i]))
        ++i;
    if (i == nameAt || b[nameAt] == '-' || b[nameAt] == '.' || (b[nameAt] >= '0' && b[nameAt] <= '9'))
        return false;
    const std::string_view qualified(b + nameAt, i - nameAt);
    for (const char c : qualified)
        if (c == '=' || c == '"' || c == '\'' || c == '/' || c == '&')
            return false;

    m_attributes.clear();
    for (;;) {
        while (i < end && IsSpace(b[i]))
            ++i;
        if (i >= end)
            break;
        const size_t attrAt = i;
        while (i < end && !IsSpace(b[i]) && b[i] != '=')
            ++i;
        const std::string_view attrName(b + attrAt, i - attrAt);
        while (i < end && IsSpace(b[i]))
            ++i;
        if (attrName.empty() || i >= end || b[i] != '=')
            return false;
        ++i;
        while (i < end && IsSpace(b[i]))
            ++i;
        if (i >= end || (b[i] != '"' && b[i] != '\''))
            return false;
        const char q = b[i];
        const size_t valueAt = i + 1;
        const void *close = std::memchr(b + valueAt, q, end - valueAt);
        if (!close)
            return false;
        const size_t valueEnd = size_t(static_cast<const char *>(close) - b);
        bool plain = true;
        if (!CheckReferences(valueAt, valueEnd, true, plain))
            return false;
        i = valueEnd + 1;
        if (i < end && !IsSpace(b[i]))
            return false;
        if (attrName == "xmlns" || attrName.substr(0, 6) == "xmlns:")
            continue;
        const std::string_view local = LocalOf(attrName);
        m_attributes.push_back(TAttribute{quint32(local.data() - b), quint32(local.size()), quint32(valueAt),
                                          quint32(valueEnd - valueAt), plain});
    }

    if (m_stack.empty() && m_sawRoot)
        return false; // a second document element
    if (int(m_stack.size()) >= MaxDepth)
        return false;
    m_sawRoot = true;
    m_stack.push_back(TOpen{m_names.size(), qualified.size()});
    m_names.append(qualified);
    m_name = LocalOf(qualified);
    m_pendingEnd = empty;
    m_pos = j + 1;
    return true;
}

bool TXmlPull::ReadEndTag(size_t at)
{
    const size_t close = Find(at + 2, '>');
    if (close == npos || m_stack.empty())
        return false;
    const char *b = m_buffer.data();
    size_t end = close;
    while (end > at + 2 && IsSpace(b[end - 1]))
        --end;
    const std::string_view qualified(b + at + 2, end - at - 2);
    const TOpen open = m_stack.back();
    if (qualified != std::string_view(m_names).substr(open.At, open.Size))
        return false;
    m_stack.pop_back();
    m_names.resize(open.At);
    m_name = LocalOf(qualified);
    m_pos = close + 1;
    return true;
}

TXmlPull::TToken TXmlPull::Next()
{
    if (m_token == EndDocument || m_token == Invalid)
        return m_token;
    if (m_pendingEnd) {
        // The end of an empty element: its name is still the start's.
        m_pendingEnd = false;
        const TOpen open = m_stack.back();
        m_stack.pop_back();
        m_names.resize(open.At);
        return m_token = EndElement;
    }
    // What earlier tokens took is dropped once it is most of the buffer.
    if (m_pos >= ChunkBytes && 2 * m_pos >= m_buffer.size()) {
        m_buffer.erase(0, m_pos);
        m_pos = 0;
    }
    m_attributes.clear();
    m_textCdata = false;
    for (;;) {
        if (m_pos >= m_buffer.size() && !Fill()) {
            if (m_overflow || m_sourceFailed || !m_stack.empty() || !m_sawRoot)
                return Fail();
            m_name = std::string_view();
            return m_token = EndDocument;
        }
        if (m_buffer[m_pos] != '<') {
            const size_t lt = Find(m_pos, '<');
            if (lt == npos && m_overflow)
                return Fail();
            const size_t end = lt == npos ? m_buffer.size() : lt;
            bool plain = true;
            if (!CheckReferences(m_pos, end, false, plain))
                return Fail();
            if (m_stack.empty()) {
                // Outside the document element only white space may stand.
                for (size_t i = m_pos; i < end; ++i)
                    if (!IsSpace(m_buffer[i]))
                        return Fail();
                m_pos = end;
                continue;
            }
            m_text = std::string_view(m_buffer.data() + m_pos, end - m_pos);
            m_textPlain = plain;
            m_pos = end;
            return m_token = Characters;
        }
        while (m_buffer.size() - m_pos < 2)
            if (!Fill())
                return Fail();
        const char next = m_buffer[m_pos + 1];
        if (next == '?') {
            const size_t end = Find(m_pos + 2, std::string_view("?>"));
            if (end == npos)
                return Fail();
            m_pos = end + 2;
            continue;
        }
        if (next == '!') {
            while (m_buffer.size() - m_pos < 9)
                if (!Fill())
                    break;
            const std::string_view head = std::string_view(m_buffer).substr(m_pos, 9);
            if (head.substr(0, 4) == "<!--") {
                const size_t end = Find(m_pos + 4, std::string_view("-->"));
                if (end == npos)
                    return Fail();
                m_pos = end + 3;
                continue;
            }
            if (head == "<![CDATA[" && !m_stack.empty()) {
                const size_t end = Find(m_pos + 9, std::string_view("]]>"));
                if (end == npos)
                    return Fail();
                m_text = std::string_view(m_buffer.data() + m_pos + 9, end - m_pos - 9);
                m_textPlain = m_text.find('\r') == npos;
                m_textCdata = true;
                m_pos = end + 3;
                return m_token = Characters;
            }
            // A document type declaration (where entities are declared)
            // and anything else of this kind end the part.
            return Fail();
        }
        if (next == '/')
            return ReadEndTag(m_pos) ? (m_token = EndElement) : Fail();
        return ReadStartTag(m_pos) ? (m_token = StartElement) : Fail();
    }
}
