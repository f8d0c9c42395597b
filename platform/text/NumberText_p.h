#pragma once

// Private parts of the number text routines: the one grammar that the float
// and the currency readers share, and the stages of the 15-digit rounding
// (exposed so that the tests can hold each stage against the text).

#include <QByteArray>
#include <QString>

// A number text split into its parts. The grammar, after trimming white space:
// [+|-] digits [. digits] [(E|e) [+|-] digits], with at least one digit before
// or after the point and at least one exponent digit when there is an "E".
struct NumberTextParts
{
    bool Negative = false;
    QByteArray Whole;    // digits before the point, as written
    QByteArray Fraction; // digits after it
    bool HasExponent = false;
    bool ExponentNegative = false;
    QByteArray ExponentDigits;

    // The exponent's value, held within +-10^12: past that every digit but 0
    // lies outside any range a reader has, and the sums stay small.
    qint64 Exponent() const;
    // The power of ten of the first significant digit, counted so that the
    // value is 0.d1d2... x 10^Magnitude(); 0 for a value of 0.
    qint64 Magnitude() const;
};

// False when the text does not follow the grammar.
bool ScanNumberText(const QString &text, NumberTextParts &parts);

// The stages of the 15-digit rounding of a finite Magnitude above 0: first
// its digits N x 10^S (10^14 <= N <= 10^15), then the double nearest to them.
// The first two ways of each answer false when they cannot decide; the text
// always can.
namespace Round15 {
struct Digits
{
    quint64 N = 0;
    int S = 0;
};
// Exact integer arithmetic; decides for every magnitude from 1E-12 below 1E42.
bool DigitsByIntegers(double Magnitude, Digits &Result);
// Long double estimates whose error bounds are checked; decides for all but
// about one value in 1000.
bool DigitsByEstimate(double Magnitude, Digits &Result);
// The 18 digits of the binary value as FloatToStrG takes them, rounded half up.
Digits DigitsByText(double Magnitude);

// One IEEE operation on exact operands; decides for S from -22 to 22.
bool ValueExactly(const Digits &D, double &Result);
// A long double estimate; decides for all but about one value in 230 and
// results below the normal range.
bool ValueByEstimate(const Digits &D, double &Result);
// The reader of "NeS".
double ValueByText(const Digits &D);
} // namespace Round15
