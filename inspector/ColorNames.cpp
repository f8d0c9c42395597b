/*
 * Translates between colour values, identifiers and text by linear search of one constant table,
 * whose order also sets the indexes and the order of Values. ColorText builds on ColorToIdent and
 * falls back to hexadecimal. A separate pair reads integers: TryReadInteger does the parsing and
 * reports failure by its result, and ReadInteger turns that failure into an exception.
 */
#include "inspector/ColorNames.h"

#include "platform/Exception.h"

#include <array>

namespace {

struct ColorIdent
{
    const char *Name;
    TColor Value;
};

// ColorNames::Count sets the size. More entries would not compile, but fewer would, leaving null
// names at the end, so change both together.
constexpr std::array<ColorIdent, ColorNames::Count> Idents{{
    {"clWhite", clWhite},
    {"clBlack", clBlack},
    {"clMaroon", clMaroon},
    {"clGreen", clGreen},
    {"clOlive", clOlive},
    {"clNavy", clNavy},
    {"clPurple", clPurple},
    {"clTeal", clTeal},
    {"clGray", clGray},
    {"clSilver", clSilver},
    {"clRed", clRed},
    {"clLime", clLime},
    {"clYellow", clYellow},
    {"clBlue", clBlue},
    {"clFuchsia", clFuchsia},
    {"clAqua", clAqua},
    {"clNone", clNone},
    {"clScrollBar", clScrollBar},
    {"clBackground", clBackground},
    {"clActiveCaption", clActiveCaption},
    {"clInactiveCaption", clInactiveCaption},
    {"clMenu", clMenu},
    {"clWindow", clWindow},
    {"clWindowFrame", clWindowFrame},
    {"clMenuText", clMenuText},
    {"clWindowText", clWindowText},
    {"clCaptionText", clCaptionText},
    {"clActiveBorder", clActiveBorder},
    {"clInactiveBorder", clInactiveBorder},
    {"clAppWorkSpace", clAppWorkSpace},
    {"clHighlight", clHighlight},
    {"clHighlightText", clHighlightText},
    {"clBtnFace", clBtnFace},
    {"clBtnShadow", clBtnShadow},
    {"clGrayText", clGrayText},
    {"clBtnText", clBtnText},
    {"clInactiveCaptionText", clInactiveCaptionText},
    {"clBtnHighlight", clBtnHighlight},
    {"cl3DDkShadow", cl3DDkShadow},
    {"cl3DLight", cl3DLight},
    {"clInfoText", clInfoText},
    {"clInfoBk", clInfoBk},
}};

} // namespace

namespace ColorNames {

QString NameAt(int index)
{
    return index >= 0 && index < Count ? QString::fromLatin1(Idents[index].Name) : QString();
}

TColor ValueAt(int index)
{
    return index >= 0 && index < Count ? Idents[index].Value : clBlack;
}

QString ColorToIdent(TColor color)
{
    // The first entry with the value wins, so the table order matters should two identifiers share
    // one.
    for (const ColorIdent &ident : Idents)
        if (ident.Value == color)
            return QString::fromLatin1(ident.Name);
    return QString();
}

QString ColorText(TColor color)
{
    const QString ident = ColorToIdent(color);
    if (!ident.isEmpty())
        return ident;
    // Zeros pad the number to eight digits: 0x3399, which has no identifier, becomes "$00003399".
    return QStringLiteral("$%1").arg(quint32(color), 8, 16, QLatin1Char('0')).toUpper();
}

QList<TColor> Values()
{
    QList<TColor> values;
    for (const ColorIdent &ident : Idents)
        values.append(ident.Value);
    return values;
}

// Leaves color as it was when no name matches.
bool IdentToColor(const QString &ident, TColor &color)
{
    for (const ColorIdent &entry : Idents) {
        if (ident.compare(QLatin1String(entry.Name), Qt::CaseInsensitive) == 0) {
            color = entry.Value;
            return true;
        }
    }
    return false;
}

} // namespace ColorNames

bool TryReadInteger(const QString &text, qint32 &value)
{
    const QString s = text.trimmed();
    int i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) {
        negative = s[i] == u'-';
        ++i;
    }
    int base = 10;
    if (i < s.size() && s[i] == u'$') {
        base = 16;
        ++i;
    } else if (i + 1 < s.size() && s[i] == u'0' && (s[i + 1] == u'x' || s[i + 1] == u'X')) {
        base = 16;
        i += 2;
    }
    // A sign or prefix alone, such as "-" or "0x", has no digits and is refused, as is blank text.
    if (i >= s.size())
        return false;
    // Hexadecimal text names a 32-bit pattern; decimal text a signed value.
    const quint64 limit = base == 16 ? 0xFFFFFFFFull : (negative ? 0x80000000ull : 0x7FFFFFFFull);
    quint64 magnitude = 0;
    for (; i < s.size(); ++i) {
        const char16_t c = s[i].unicode();
        int digit = -1;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        // Also refuses the letters a to f in decimal text, where their values of 10 to 15 reach
        // the base.
        if (digit < 0 || digit >= base)
            return false;
        magnitude = magnitude * base + quint64(digit);
        // Tested after each digit, so magnitude fits 32 bits before the next multiplication and
        // the 64-bit sum cannot overflow. Decimal 2147483648 is refused here, but passes with a
        // minus sign.
        if (magnitude > limit)
            return false;
    }
    // Hexadecimal goes through qint32 to wrap: $FF000005 becomes -16777211. A minus sign then
    // negates the wrapped value, so -$FF000005 gives 16777211.
    const qint64 bits = base == 16 ? qint64(qint32(quint32(magnitude))) : qint64(magnitude);
    value = qint32(negative ? -bits : bits);
    return true;
}

qint32 ReadInteger(const QString &text)
{
    qint32 value = 0;
    if (!TryReadInteger(text, value))
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return value;
}
