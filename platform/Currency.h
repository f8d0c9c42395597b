#pragma once

#include <QString>
#include <QtGlobal>

#include <compare>

// A fixed-point money amount: a 64-bit count of ten-thousandths.
struct Currency {
    qint64 Value = 0;

    static Currency FromUnits(qint64 tenThousandths) { return Currency{tenThousandths}; }
    // Rounds to the nearest ten-thousandth, ties to even; values outside the
    // range saturate.
    static Currency FromDouble(long double value);

    double ToDouble() const { return double(Value) / 10000.0; }
    long double ToExtended() const { return static_cast<long double>(Value) / 10000.0L; }

    // Up to four decimals without trailing zeros: "12.5", "0", "-3.0001".
    QString ToString() const;
    // Locale-independent number text (as TryStrToFloat reads it), rounded to four
    // decimals; false when it does not convert or lies outside the range.
    static bool TryParse(const QString &text, Currency &amount);

    auto operator<=>(const Currency &) const = default;
};
