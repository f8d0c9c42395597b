#include "platform/text/EditMask.h"

namespace EditMask {

namespace {

constexpr QChar Escape = u'\\';

// Every character of a QString is one unit; only ASCII stands for a
// single-byte character of code page 936.
bool SingleByte(QChar c)
{
    return c.unicode() < 0x80;
}

} // namespace

bool IsFieldSeparator(const QString &mask, int i)
{
    const int n = int(mask.size());
    if (i < 1 || i > n || n < 4 || i <= n - 4)
        return false;
    const QChar c = mask[i - 1];
    if (c != FieldSeparator || !SingleByte(c))
        return false;
    const bool escaped = i > 1 && mask[i - 2] == Escape && !(i > 2 && mask[i - 3] == Escape);
    return !escaped;
}

int TailStart(const QString &mask)
{
    const int n = int(mask.size());
    if (n < 4)
        return -1;
    int first = -1;
    for (int i = n; i >= std::max(n - 4, 1); --i) {
        if (!IsFieldSeparator(mask, i))
            continue;
        if (first < 0)
            first = i;
        else
            return i;
    }
    return first;
}

bool HasBlankField(const QString &mask)
{
    const int n = int(mask.size());
    return n > 3 && IsFieldSeparator(mask, n - 1) && (IsFieldSeparator(mask, n - 2) || IsFieldSeparator(mask, n - 3));
}

bool SavesLiterals(const QString &mask)
{
    const int tail = TailStart(mask);
    if (tail < 1 || tail >= mask.size())
        return true;
    return mask[tail] != NoSave; // the character after the separator
}

QChar Blank(const QString &mask)
{
    return HasBlankField(mask) ? mask.back() : DefaultBlank;
}

QString MaskCharacters(const QString &mask)
{
    const int tail = TailStart(mask);
    return tail < 1 ? mask : mask.left(tail - 1);
}

} // namespace EditMask

TEditMask::TEditMask(const QString &mask)
    : m_mask(mask), m_blank(EditMask::Blank(mask)), m_saveLiterals(EditMask::SavesLiterals(mask))
{
    const QString chars = EditMask::MaskCharacters(mask);
    CaseRule rule = CaseRule::None;
    for (int i = 0; i < chars.size(); ++i) {
        const QChar c = chars[i];
        switch (c.unicode()) {
        case u'!': // leading blanks for missing optional characters: no effect on editing
            continue;
        case u'>':
            rule = CaseRule::Upper;
            continue;
        case u'<':
            if (i + 1 < chars.size() && chars[i + 1] == u'>') { // "<>" switches the case rules off
                rule = CaseRule::None;
                ++i;
            } else {
                rule = CaseRule::Lower;
            }
            continue;
        case u'\\':
            if (i + 1 < chars.size())
                m_positions.push_back({true, chars[++i], CaseRule::None});
            continue;
        case u'L':
        case u'l':
        case u'A':
        case u'a':
        case u'C':
        case u'c':
        case u'0':
        case u'9':
        case u'#':
            m_positions.push_back({false, c, rule});
            continue;
        case u':':
            m_positions.push_back({true, u':', CaseRule::None});
            continue;
        case u'/': // the date separator of this program's short date format
            m_positions.push_back({true, u'-', CaseRule::None});
            continue;
        case u'_':
            m_positions.push_back({true, u' ', CaseRule::None});
            continue;
        default:
            m_positions.push_back({true, c, CaseRule::None});
            continue;
        }
    }
}

bool TEditMask::IsLiteral(int index) const
{
    return index < 0 || index >= Length() || m_positions[index].Literal;
}

QString TEditMask::EmptyText() const
{
    QString text;
    for (const Position &p : m_positions)
        text += p.Literal ? p.Char : m_blank;
    return text;
}

bool TEditMask::Accepts(int index, QChar c, QChar &stored) const
{
    if (IsLiteral(index))
        return false;
    const Position &p = m_positions[index];
    bool ok = false;
    switch (p.Char.unicode()) {
    case u'L':
    case u'l':
        ok = c.isLetter();
        break;
    case u'A':
    case u'a':
        ok = c.isLetterOrNumber();
        break;
    case u'C':
    case u'c':
        ok = c.isPrint();
        break;
    case u'0':
    case u'9':
        ok = c >= u'0' && c <= u'9';
        break;
    case u'#':
        ok = (c >= u'0' && c <= u'9') || c == u'+' || c == u'-';
        break;
    default:
        break;
    }
    if (!ok)
        return false;
    stored = p.Case == CaseRule::Upper ? c.toUpper() : p.Case == CaseRule::Lower ? c.toLower() : c;
    return true;
}

int TEditMask::NextInput(int index) const
{
    while (index < Length() && m_positions[index].Literal)
        ++index;
    return std::min(index, Length());
}

QString TEditMask::StoredText(const QString &editText) const
{
    QString text;
    for (int i = 0; i < Length() && i < editText.size(); ++i) {
        if (m_positions[i].Literal) {
            if (m_saveLiterals)
                text += editText[i];
        } else {
            text += editText[i] == m_blank ? QChar(u' ') : editText[i];
        }
    }
    return text;
}

QString TEditMask::EditTextFor(const QString &storedText) const
{
    QString text;
    // A stored text that keeps the literals lines up with the positions; one
    // without them holds only the characters of the input places, in order.
    int next = 0;
    for (int i = 0; i < Length(); ++i) {
        const Position &p = m_positions[i];
        const int source = m_saveLiterals ? i : next;
        if (p.Literal) {
            text += p.Char;
            continue;
        }
        ++next;
        QChar stored;
        const QChar c = source < storedText.size() ? storedText[source] : QChar(u' ');
        text += c != u' ' && Accepts(i, c, stored) ? stored : m_blank;
    }
    return text;
}
