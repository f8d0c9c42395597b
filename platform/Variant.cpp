/*
 * Converts a tagged value between numbers and text. The factories pick the kind by the type they
 * assign, and GetKind reads it back from the variant's index, so Kind must list its entries in the
 * order of m_value's alternatives. AsDouble and AsWide handle every kind; AsInteger and AsAnsi
 * return their own kind directly and send the rest through those two.
 */
#include "platform/Variant.h"

#include "platform/Exception.h"
#include "platform/NumberText.h"

#include <cmath>

Variant Variant::FromInteger(qint64 value)
{
    Variant v;
    v.m_value = value;
    return v;
}

Variant Variant::FromDouble(double value)
{
    Variant v;
    v.m_value = value;
    return v;
}

Variant Variant::FromAnsi(const AnsiString &text)
{
    Variant v;
    v.m_value = text;
    return v;
}

Variant Variant::FromWide(const QString &text)
{
    Variant v;
    v.m_value = text;
    return v;
}

double Variant::AsDouble() const
{
    switch (GetKind()) {
    case Kind::Empty:
        return 0;
    case Kind::Integer:
        return double(std::get<qint64>(m_value));
    case Kind::Double:
        return std::get<double>(m_value);
    case Kind::AnsiText:
    case Kind::WideText: {
        const QString text = AsWide();
        double value = 0;
        if (!TryStrToFloat(text, value))
            throw EConvertError(QStringLiteral("Could not convert variant of type (String) into type (Double)"));
        return value;
    }
    }
    return 0;
}

qint64 Variant::AsInteger() const
{
    // Skips the detour through double, which holds every whole number exactly only up to 2^53.
    if (GetKind() == Kind::Integer)
        return std::get<qint64>(m_value);
    const double value = AsDouble();
    // Rounds like the original's variant conversion (ties to even), saturating.
    const double rounded = std::nearbyint(value);
    // Written as a negation so that NaN, which fails both comparisons, also throws.
    if (!(rounded > -9.2233720368547758e18 && rounded < 9.2233720368547758e18))
        throw EConvertError(QStringLiteral("Invalid variant operation"));
    return qint64(rounded);
}

QString Variant::AsWide() const
{
    switch (GetKind()) {
    case Kind::Empty:
        return {};
    case Kind::Integer:
        return QString::number(std::get<qint64>(m_value));
    case Kind::Double:
        return FloatToStrG(std::get<double>(m_value));
    case Kind::AnsiText:
        // The leading :: selects the free function; plain FromAnsi would find the static member,
        // which returns a Variant.
        return ::FromAnsi(std::get<AnsiString>(m_value));
    case Kind::WideText:
        return std::get<QString>(m_value);
    }
    return {};
}

AnsiString Variant::AsAnsi() const
{
    if (GetKind() == Kind::AnsiText)
        return std::get<AnsiString>(m_value);
    return ::ToAnsi(AsWide());
}
