#pragma once

#include <QString>
#include <QtGlobal>

class QDate;
class QDateTime;

// Number and date text that never follows the machine's locale: "." is the
// decimal point, "," the thousands separator, dates read "yyyy-mm-dd".
// Decimal rounding is half away from zero on the value's 18 significant digits,
// as the stored templates' numbers were formatted (0.125 with two decimals is "0.13").

// General format with 15 significant digits: fixed notation for magnitudes
// from 0.00001 up to 15 whole digits ("0.00001", "123456789012345"), else
// scientific: "1E-6", "1.5E-7", "1E15" (upper-case E, no "+").
QString FloatToStrG(double value);

// The value FloatToStrG's text reads back as, without the text: for every
// finite value, bit for bit the double nearest to its 15 significant digits.
// So -0 gives 0, and a value whose digits lie past the largest double
// ("1.79769313486232E308") gives +-INF, where TryStrToFloat refuses the text.
// NaN and the infinities come back unchanged. Fast: no text is made.
double RoundTo15Digits(double value);

// Those 15 digits as a whole number and a power of ten: the text shows |value|
// as digits x 10^exponent, digits from 10^14 to 10^15. False for 0, NaN and the
// infinities.
bool Get15Digits(double value, quint64 &digits, int &exponent);

bool TryStrToFloat(const QString &text, double &value);
double StrToFloat(const QString &text); // EConvertError
double StrToFloatDef(const QString &text, double fallback);

bool TryStrToInt(const QString &text, int &value);
int StrToInt(const QString &text); // EConvertError
int StrToIntDef(const QString &text, int fallback);

// Fixed notation with exactly `decimals` decimals (0..18), no separators.
QString FormatFixed(double value, int decimals);
// As FormatFixed, with "," between groups of three integer digits.
QString FormatNumber(double value, int decimals);

// Day numbers count days from 1899-12-30 (day 0); the fraction is the time of day.
double DateToDayNumber(const QDate &date);
// An invalid QDate (and an empty DateToStr) for NaN, infinities and day numbers
// beyond any calendar.
QDate DayNumberToDate(double dayNumber);
double DateTimeToDayNumber(const QDateTime &dateTime);
double NowDayNumber();
QString DateToStr(double dayNumber);
// The same for a date (empty for an invalid one).
QString DateToText(const QDate &date);
// Reads "yyyy-mm-dd" (also "/" between the parts); the time of day is 0.
bool TryStrToDate(const QString &text, double &dayNumber);
