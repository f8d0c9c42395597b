#pragma once

#include "platform/text/AnsiText.h"

#include <QString>

#include <new>
#include <utility>

// The small value type of formula results and field values: empty, integer,
// double, ANSI text or wide text.
//
// A recalculation moves millions of numbers through the evaluator, so the
// numeric kinds are handled inline and copied as plain bits; only the texts
// own memory.
class Variant
{
public:
    enum class Kind { Empty, Integer, Double, AnsiText, WideText };

    Variant() noexcept : m_integer(0) {}
    Variant(const Variant &other) { CopyFrom(other); }
    Variant(Variant &&other) noexcept { MoveFrom(other); }
    Variant &operator=(const Variant &other)
    {
        if (this == &other)
            return *this;
        if (HoldsNumber() && other.HoldsNumber()) {
            m_kind = other.m_kind;
            m_integer = other.m_integer;
            return *this;
        }
        Variant copy(other);
        Release();
        MoveFrom(copy);
        return *this;
    }
    Variant &operator=(Variant &&other) noexcept
    {
        if (this != &other) {
            Release();
            MoveFrom(other);
        }
        return *this;
    }
    ~Variant() { Release(); }

    static Variant FromInteger(qint64 value)
    {
        Variant v;
        v.m_kind = Kind::Integer;
        v.m_integer = value;
        return v;
    }
    static Variant FromDouble(double value)
    {
        Variant v;
        v.m_kind = Kind::Double;
        v.m_double = value;
        return v;
    }
    static Variant FromAnsi(const AnsiString &text);
    static Variant FromWide(const QString &text);

    Kind GetKind() const { return m_kind; }
    bool IsEmpty() const { return m_kind == Kind::Empty; }
    bool IsNumeric() const { return m_kind == Kind::Integer || m_kind == Kind::Double; }
    bool IsText() const { return m_kind == Kind::AnsiText || m_kind == Kind::WideText; }

    // Empty is 0; text is read as a locale-independent number, else EConvertError.
    qint64 AsInteger() const { return m_kind == Kind::Integer ? m_integer : RoundedInteger(); }
    double AsDouble() const
    {
        switch (m_kind) {
        case Kind::Empty:
            return 0;
        case Kind::Integer:
            return double(m_integer);
        case Kind::Double:
            return m_double;
        case Kind::AnsiText:
        case Kind::WideText:
            break;
        }
        return TextAsDouble();
    }
    // Numbers as FloatToStrG (integers as plain digits); empty is "".
    AnsiString AsAnsi() const;
    QString AsWide() const;

    // The same kind and an equal value (as numbers compare: -0 equals 0, a
    // NaN equals nothing).
    bool operator==(const Variant &other) const;

private:
    bool HoldsNumber() const { return m_kind <= Kind::Double; }
    void CopyFrom(const Variant &other);
    void MoveFrom(Variant &other) noexcept
    {
        m_kind = other.m_kind;
        switch (m_kind) {
        case Kind::AnsiText:
            new (&m_ansi) AnsiString(std::move(other.m_ansi));
            other.Release();
            break;
        case Kind::WideText:
            new (&m_wide) QString(std::move(other.m_wide));
            other.Release();
            break;
        default:
            m_integer = other.m_integer;
            break;
        }
    }
    // Leaves the value empty.
    void Release() noexcept
    {
        if (!HoldsNumber())
            ReleaseText();
    }
    void ReleaseText() noexcept;
    double TextAsDouble() const;
    qint64 RoundedInteger() const;

    Kind m_kind = Kind::Empty;
    union
    {
        qint64 m_integer;
        double m_double;
        AnsiString m_ansi;
        QString m_wide;
    };
};
