#pragma once

#include "platform/AnsiText.h"

#include <QString>

#include <variant>

// The small value type of formula results and field values: empty, integer,
// double, ANSI text or wide text.
class Variant
{
public:
    enum class Kind { Empty, Integer, Double, AnsiText, WideText };

    Variant() = default;
    static Variant FromInteger(qint64 value);
    static Variant FromDouble(double value);
    static Variant FromAnsi(const AnsiString &text);
    static Variant FromWide(const QString &text);

    Kind GetKind() const { return Kind(m_value.index()); }
    bool IsEmpty() const { return GetKind() == Kind::Empty; }
    bool IsNumeric() const { return GetKind() == Kind::Integer || GetKind() == Kind::Double; }
    bool IsText() const { return GetKind() == Kind::AnsiText || GetKind() == Kind::WideText; }

    // Empty is 0; text is read as a locale-independent number, else EConvertError.
    qint64 AsInteger() const;
    double AsDouble() const;
    // Numbers as FloatToStrG (integers as plain digits); empty is "".
    AnsiString AsAnsi() const;
    QString AsWide() const;

    bool operator==(const Variant &) const = default;

private:
    std::variant<std::monostate, qint64, double, AnsiString, QString> m_value;
};
