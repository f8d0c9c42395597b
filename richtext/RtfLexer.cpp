/*
 * Cuts RTF bytes into tokens, one per call of Next, with m_pos as the only state that moves. Next
 * deals with braces and plain text itself and leaves what follows a backslash to ReadControl.
 * SkipGroup counts tokens rather than brace bytes, so that \{ and braces within \bin data do not
 * upset the depth. A copied lexer has a position of its own, which lets the reader look ahead.
 */
#include "richtext/RtfLexer_p.h"

#include <limits>

namespace {

bool IsLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Gives -1 for anything but a hex digit, so that it differs from the digit 0.
int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Parameters beyond ten digits are consumed but no longer accumulated, so
// the value stays within what a qint64 holds before it is clamped.
constexpr int MaxParamDigits = 10;

} // namespace

TRtfLexer::TToken TRtfLexer::Next()
{
    TToken token;
    const qsizetype size = m_data.size();
    // Line breaks carry no meaning in RTF outside control words.
    while (m_pos < size && (m_data[m_pos] == '\r' || m_data[m_pos] == '\n'))
        ++m_pos;
    // Taken after the line breaks, so that a group cut out from Start begins with its brace.
    token.Start = m_pos;
    if (m_pos >= size)
        return token;
    const char c = m_data[m_pos];
    if (c == '{') {
        ++m_pos;
        token.Kind = TKind::GroupOpen;
        return token;
    }
    if (c == '}') {
        ++m_pos;
        token.Kind = TKind::GroupClose;
        return token;
    }
    if (c == '\\')
        return ReadControl();
    // The byte here is no brace, backslash or line break, so the run holds at least one byte and
    // each call moves on.
    const qsizetype begin = m_pos;
    while (m_pos < size) {
        const char t = m_data[m_pos];
        if (t == '\\' || t == '{' || t == '}' || t == '\r' || t == '\n')
            break;
        ++m_pos;
    }
    token.Kind = TKind::Text;
    token.Text = m_data.sliced(begin, m_pos - begin);
    return token;
}

TRtfLexer::TToken TRtfLexer::ReadControl()
{
    TToken token;
    token.Start = m_pos;
    const qsizetype size = m_data.size();
    ++m_pos; // the backslash
    if (m_pos >= size)
        return token; // a lone backslash at the end: nothing
    const char c = m_data[m_pos];
    if (!IsLetter(c)) {
        ++m_pos;
        if (c == '\'') {
            const int high = m_pos < size ? HexValue(m_data[m_pos]) : -1;
            const int low = m_pos + 1 < size ? HexValue(m_data[m_pos + 1]) : -1;
            if (high >= 0 && low >= 0) {
                m_pos += 2;
                token.Kind = TKind::Hex;
                token.Byte = uchar(high * 16 + low);
                return token;
            }
            // A cut hex escape: its one valid digit goes with it.
            if (high >= 0)
                ++m_pos;
        }
        // \'4x comes out as the symbol ' with the 4 dropped and x left as text; in \'x4 both x and
        // 4 stay text.
        token.Kind = TKind::Symbol;
        token.Byte = uchar(c);
        return token;
    }

    const qsizetype nameBegin = m_pos;
    while (m_pos < size && IsLetter(m_data[m_pos]))
        ++m_pos;
    token.Kind = TKind::Word;
    token.Name = m_data.sliced(nameBegin, m_pos - nameBegin);

    bool negative = false;
    // A minus counts only before a digit: \li-5 has the parameter -5, while \b-x leaves "-x" as
    // text.
    if (m_pos < size && m_data[m_pos] == '-' && m_pos + 1 < size && IsDigit(m_data[m_pos + 1])) {
        negative = true;
        ++m_pos;
    }
    if (m_pos < size && IsDigit(m_data[m_pos])) {
        qint64 value = 0;
        int digits = 0;
        while (m_pos < size && IsDigit(m_data[m_pos])) {
            if (digits < MaxParamDigits)
                value = value * 10 + (m_data[m_pos] - '0');
            ++digits;
            ++m_pos;
        }
        if (negative)
            value = -value;
        // Eleven nines accumulate to 9999999999 and end as 2147483647.
        value = qBound(qint64(std::numeric_limits<int>::min()), value, qint64(std::numeric_limits<int>::max()));
        token.Param = int(value);
        token.HasParam = true;
    }
    // One space at most: a second one is text. It has to go before the \bin data is counted, or it
    // would be taken for the first data byte.
    if (m_pos < size && m_data[m_pos] == ' ')
        ++m_pos; // the delimiter belongs to the word

    if (token.Name == "bin" && token.HasParam) {
        // Binary data follows; a count beyond the data takes what is left.
        const qsizetype count = qMin<qsizetype>(qMax(0, token.Param), size - m_pos);
        // A negative count gives empty data, and \bin without a number stays a plain word.
        token.Kind = TKind::Binary;
        token.Text = m_data.sliced(m_pos, count);
        m_pos += count;
    }
    return token;
}

bool TRtfLexer::SkipGroup()
{
    // The caller has already read the opening brace, which counts as the first level.
    int depth = 1;
    for (;;) {
        const TToken token = Next();
        switch (token.Kind) {
        case TKind::End:
            return false;
        case TKind::GroupOpen:
            ++depth;
            break;
        case TKind::GroupClose:
            if (--depth == 0)
                return true;
            break;
        default:
            break;
        }
    }
}
