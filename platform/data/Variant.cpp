/*
 * Handles the text kinds of a tagged union and the conversions between kinds. The kind tells which
 * union member is alive, so strings are constructed in place and destroyed by hand in step with
 * it. Conversions of text meet in AsWide: TextAsDouble parses its result, and AsAnsi encodes it
 * unless the value is ANSI text already.
 */
#include "platform/data/Variant.h"

#include "platform/Exception.h"
#include "platform/text/NumberText.h"

#include <cmath>

Variant Variant::FromAnsi(const AnsiString &text)
{
    Variant v;
    new (&v.m_ansi) AnsiString(text);
    // Set only once the string exists: if its copy throws, v is still Empty and its destructor
    // leaves the union alone.
    v.m_kind = Kind::AnsiText;
    return v;
}

Variant Variant::FromWide(const QString &text)
{
    Variant v;
    new (&v.m_wide) QString(text);
    v.m_kind = Kind::WideText;
    return v;
}

void Variant::CopyFrom(const Variant &other)
{
    // Expects no live string in this object, as the union is written over without a release.
    m_kind = other.m_kind;
    switch (m_kind) {
    case Kind::AnsiText:
        new (&m_ansi) AnsiString(other.m_ansi);
        break;
    case Kind::WideText:
        new (&m_wide) QString(other.m_wide);
        break;
    default:
        m_integer = other.m_integer;
        break;
    }
}

void Variant::ReleaseText() noexcept
{
    if (m_kind == Kind::AnsiText)
        m_ansi.~AnsiString();
    else if (m_kind == Kind::WideText)
        m_wide.~QString();
    m_kind = Kind::Empty;
    m_integer = 0;
}

bool Variant::operator==(const Variant &other) const
{
    if (m_kind != other.m_kind)
        return false;
    switch (m_kind) {
    case Kind::Empty:
        return true;
    case Kind::Integer:
        return m_integer == other.m_integer;
    case Kind::Double:
        return m_double == other.m_double;
    case Kind::AnsiText:
        return m_ansi == other.m_ansi;
    case Kind::WideText:
        return m_wide == other.m_wide;
    }
    return false;
}

double Variant::TextAsDouble() const
{
    const QString text = AsWide();
    double value = 0;
    if (!TryStrToFloat(text, value))
        throw EConvertError(QStringLiteral("Could not convert variant of type (String) into type (Double)"));
    return value;
}

qint64 Variant::RoundedInteger() const
{
    const double value = AsDouble();
    // Rounds to the nearest, ties to even; past 64 bits it fails.
    const double rounded = std::nearbyint(value);
    // Negated so that a NaN, which fails both comparisons, is refused too. Within the bounds 2.5
    // gives 2 and 3.5 gives 4.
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
        return QString::number(m_integer);
    case Kind::Double:
        return FloatToStrG(m_double);
    case Kind::AnsiText:
        // The leading :: is needed because the member FromAnsi hides the free function.
        return ::FromAnsi(m_ansi);
    case Kind::WideText:
        return m_wide;
    }
    return {};
}

AnsiString Variant::AsAnsi() const
{
    if (GetKind() == Kind::AnsiText)
        return m_ansi;
    return ::ToAnsi(AsWide());
}
