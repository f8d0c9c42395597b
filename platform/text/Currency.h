#pragma once

#include <QString>
#include <QtGlobal>

#include <compare>

// A fixed-point money amount: a 64-bit count of ten-thousandths.
struct Currency
{
    qint64 Value = 0;

    static Currency FromUnits(qint64 tenThousandths) { return Currency{tenThousandths}; }
    // Rounds to the nearest ten-thousandth, ties to even; values outside the
    // range saturate.
    static Currency FromDouble(long double value);

    double ToDouble() const { return double(Value) / 10000.0; }
    long double ToExtended() const { return static_cast<long double>(Value) / 10000.0L; }

    // Up to four decimals without trailing zeros: "12.5", "0", "-3.0001".
    QString ToString() const;
    // Locale-independent number text in TryStrToFloat's grammar (blanks around,
    // sign, ".", "E" exponent; no thousands separators), read exactly in decimal:
    // the value mantissa x 10^exponent rounded to four decimals, ties to even
    // ("0.00015" is 0.0002, "1.5E-4" too). False when the text does not convert
    // or the rounded amount lies outside the 64-bit range, whose ends
    // "922337203685477.5807" and "-922337203685477.5808" still read.
    static bool TryParse(const QString &text, Currency &amount);

    auto operator<=>(const Currency &) const = default;
};
