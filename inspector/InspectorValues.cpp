/*
 * Converts between the text a row shows and the typed value its host reads, steered by the kind
 * bits of a TProp. TextFromValue flattens a value with VariantText and then applies the kind's
 * rule; TypedValue goes the other way, and AcceptTypedText decides whether typed text may stand in
 * a list row. Bits are tested in a fixed order, so a row that combines them follows the first
 * match. That order differs by direction: a row with string and float bits is formatted as a float
 * yet read back as plain text.
 */
#include "inspector/InspectorValues.h"

#include "inspector/ColorNames.h"
#include "platform/Exception.h"
#include "platform/text/NumberText.h"

#include <cmath>

namespace InspectorValues {

namespace {

// Index of the last value equal to number, -1 when none is.
int IndexOfValue(const QVariantList &values, qint64 number, bool lastMatch)
{
    int found = -1;
    for (int i = 0; i < values.size(); ++i) {
        bool ok = false;
        const qint64 v = values[i].toLongLong(&ok);
        // A value that is no integer converts to 0 with ok false; without this test it would match
        // a search for 0.
        if (ok && v == number) {
            found = i;
            if (!lastMatch)
                break;
        }
    }
    return found;
}

// Digits of the integer part of a fixed text, sign left out.
int IntegerDigits(const QString &fixed)
{
    int start = fixed.startsWith(u'-') ? 1 : 0;
    const int point = fixed.indexOf(u'.');
    return (point < 0 ? int(fixed.size()) : point) - start;
}

QString ScientificText(double value)
{
    // Four significant digits, trailing zeros of the mantissa left out, "E"
    // and the exponent without "+" or leading zeros.
    QString text = QString::asprintf("%.3E", value);
    const int e = text.indexOf(u'E');
    QString mantissa = text.left(e);
    const int exponent = text.mid(e + 1).toInt();
    // For 12000 the text is "1.200E+04": the mantissa shrinks to "1.2", the exponent reads as 4,
    // and "1.2E4" comes out.
    while (mantissa.endsWith(u'0'))
        mantissa.chop(1);
    if (mantissa.endsWith(u'.'))
        mantissa.chop(1);
    return mantissa + u'E' + QString::number(exponent);
}

} // namespace

QString VariantText(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return QString();
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double:
    case QMetaType::Float:
        return FloatToStrG(value.toDouble());
    case QMetaType::QString:
        return value.toString();
    default:
        return value.toString();
    }
}

QString FloatText(double value)
{
    // Infinity, NaN and, below, zero leave early because their logarithm gives no exponent that
    // fits an int.
    if (!std::isfinite(value))
        return FloatToStrG(value);
    if (value == 0)
        return QStringLiteral("0.00");
    // Integer digits of the value: rounding stops at four significant digits
    // and at two decimals, whichever comes first.
    const int exponent = int(std::floor(std::log10(std::fabs(value))));
    // 123.456 has exponent 2, so three integer digits and one decimal: "123.5", padded to "123.50"
    // further down. 0.05 has exponent -2, which would allow five decimals; the limit of two gives
    // "0.05".
    const int integerDigits = exponent + 1;
    if (integerDigits > 4)
        return ScientificText(value);
    const int decimals = std::min(2, 4 - integerDigits);
    QString text = FormatFixed(value, decimals);
    if (IntegerDigits(text) > 4) // 9999.9 rounds to 10000
        return ScientificText(value);
    if (decimals == 0)
        text += QStringLiteral(".00");
    else if (decimals == 1)
        text += u'0';
    if (text.startsWith(u'-') && StrToFloat(text) == 0)
        text.remove(0, 1); // a tiny negative value shows as "0.00", not "-0.00"
    return text;
}

QString TextFromValue(const TProp &prop, const QVariant &value)
{
    const QString text = VariantText(value);
    // A null value or empty text leaves the row empty whatever its kind, so the number readers
    // below never get an empty string.
    if (text.isEmpty())
        return text;
    if (prop.Has(pkFloat))
        return FloatText(StrToFloat(text));
    if (prop.Has(pkBoolean)) {
        if (text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
            return QStringLiteral("True");
        if (text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
            return QStringLiteral("False");
        return ReadInteger(text) != 0 ? QStringLiteral("True") : QStringLiteral("False");
    }
    if (prop.Has(pkColor)) {
        const TColor color = ReadInteger(text);
        const QString ident = ColorNames::ColorToIdent(color);
        if (!ident.isEmpty())
            return ident;
        // Six is a minimum width, not a cut: 0x12AB gives "$0012AB", while a negative colour such
        // as -1 gives eight digits, "$FFFFFFFF".
        return u'$' + QStringLiteral("%1").arg(quint32(color), 6, 16, QLatin1Char('0')).toUpper();
    }
    if (prop.HasValueArray()) {
        const int i = IndexOfValue(*prop.Values, ReadInteger(text), true);
        if (i >= 0 && i < prop.Names.size())
            return prop.Names[i];
        return text;
    }
    return text;
}

QVariant TypedValue(const TProp &prop)
{
    const QString &text = prop.Text;
    if (prop.Has(pkString) || (prop.Has(pkList) && !prop.HasValueArray()))
        return text;
    if (prop.Has(pkInteger))
        return ReadInteger(text);
    if (prop.Has(pkFloat))
        return StrToFloatDef(text, 0);
    if (prop.Has(pkBoolean)) {
        const QString upper = text.toUpper();
        if (upper == QLatin1String("TRUE"))
            return true;
        // Other text counts as true, so "yes" and "2" both do.
        return !(upper == QLatin1String("FALSE") || upper == QLatin1String("0") || upper.isEmpty());
    }
    if (prop.Has(pkColor)) {
        TColor color = 0;
        if (ColorNames::IdentToColor(text, color))
            return color;
        return ReadInteger(text);
    }
    if (prop.HasValueArray()) {
        const int i = IndexOfName(prop.Names, text);
        if (i >= 0 && i < prop.Values->size())
            return prop.Values->at(i);
        // Reads back the plain number that TextFromValue leaves when a value has no name.
        return ReadInteger(text);
    }
    return QVariant();
}

bool AcceptTypedText(const TProp &prop, QString &text)
{
    if (!prop.HasValueArray())
        return true;
    const int named = IndexOfName(prop.Names, text);
    if (named >= 0 && named < prop.Values->size()) {
        text = prop.Names[named];
        return true;
    }
    qint32 number = 0;
    // With names None, Left and values 0, 5, typing "left" or "5" both turn into "Left", while "7"
    // is refused and text stays as typed.
    if (!TryReadInteger(text, number))
        return false;
    const int i = IndexOfValue(*prop.Values, number, true);
    if (i < 0 || i >= prop.Names.size())
        return false;
    text = prop.Names[i];
    return true;
}

int IndexOfName(const QStringList &names, const QString &text)
{
    for (int i = 0; i < names.size(); ++i)
        if (names[i].compare(text, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

} // namespace InspectorValues
