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

// The stages of RoundTo15Digits for a finite Magnitude above 0. Each of the
// first two answers false when it cannot decide; the third always can.
namespace Round15 {
// Exact integer arithmetic; decides for every magnitude from 1E-8 below 1E37.
bool ByIntegers(double Magnitude, double &Result);
// Long double estimates whose error bounds are checked; decides for every
// magnitude except about one value in 200 and results below the normal range.
bool ByEstimate(double Magnitude, double &Result);
// Through the decimal digits themselves.
double ByDigits(double Magnitude);
} // namespace Round15
