/*
 * Converts numbers and dates to and from text without asking the locale. Doubles are written from
 * decimal digits: ToDecimal extracts them, RoundDigits shortens them, and FixedText or GeneralText
 * lays them out, while FloatToStrG first tries a shorter route. Reading splits the text with
 * ScanNumberText, and TryStrToFloat joins the parts again for std::from_chars. The Try functions
 * leave their output value alone on failure, and the other readers build on them to throw or to
 * return a fallback. Dates travel as a count of days from DayZero.
 */
#include "platform/text/NumberText.h"
#include "platform/text/NumberText_p.h"

#include "platform/Exception.h"

#include <QDate>
#include <QDateTime>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace {
const QDate DayZero(1899, 12, 30);

// The decimal digits of |value| rounded half away from zero to `significant`
// digits, trailing zeros removed; value = 0.d1d2... x 10^exponent.
struct Decimal
{
    // 125 is digits "125" with exponent 3, and 0.00125 is the same digits with exponent -2. Zero
    // has no digits, exponent 0 and no sign.
    QByteArray digits;
    int exponent = 0;
    bool negative = false;
};

// Keeps the first `keep` digits, rounding half away from zero on the next one,
// and drops trailing zeros.
void RoundDigits(Decimal &d, int keep)
{
    if (keep < d.digits.size()) {
        // keep is 0 when the first digit lies just past the last wanted place: 0.006 at two
        // decimals has exponent -2, and its 6 rounds up to 0.01. A negative keep means less than a
        // tenth of the last place, so nothing rounds up.
        const bool up = keep >= 0 && d.digits[keep] >= '5';
        d.digits.truncate(std::max(keep, 0));
        // The carry turns nines into zeros on its way left. When it passes the first digit, a new
        // leading 1 moves the point: 9.99 at one decimal goes from "99" to "100" with exponent 2,
        // which is 10.
        if (up) {
            int i = keep - 1;
            while (i >= 0 && d.digits[i] == '9')
                d.digits[i--] = '0';
            if (i < 0) {
                d.digits.prepend('1');
                ++d.exponent;
            } else {
                ++d.digits[i];
            }
        }
    }
    while (!d.digits.isEmpty() && d.digits.back() == '0')
        d.digits.chop(1);
    // A value rounded away entirely loses its sign too, so -0.001 at two decimals gives "0.00" and
    // not "-0.00".
    if (d.digits.isEmpty()) {
        d.exponent = 0;
        d.negative = false;
    }
}

// 18 significant digits of the exact binary value; our own rounding follows.
Decimal ToDecimal(double value, int significant)
{
    Decimal d;
    if (value == 0)
        return d;
    d.negative = value < 0;
    char buf[64];
    // Precision 17 means one digit before the point and 17 after it. That text is far shorter than
    // the buffer, which leaves room for the terminator that strchr and atoi need.
    auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific, 17);
    *r.ptr = 0;
    const char *e = std::strchr(buf, 'e');
    for (const char *p = buf; p < e; ++p)
        if (*p != '.')
            d.digits.append(*p);
    // Scientific notation has one digit before the point and Decimal has none, hence the 1: 125 is
    // written 1.25e+02 and gets exponent 3.
    d.exponent = std::atoi(e + 1) + 1;
    RoundDigits(d, significant);
    return d;
}

// Digits rounded at `decimals` places after the point.
Decimal ToFixedDecimal(double value, int decimals)
{
    Decimal d = ToDecimal(value, 18);
    // The whole digits plus the decimals are the digits to keep. 1.005 at two decimals keeps
    // three, and since its binary value starts 1.00499, the result is 1.00.
    if (!d.digits.isEmpty())
        RoundDigits(d, d.exponent + decimals);
    return d;
}

// Expects d to be rounded at `decimals` already: digits beyond that are cut off, and missing ones
// are filled with zeros.
QString FixedText(const Decimal &d, int decimals, bool thousands)
{
    QByteArray intPart;
    QByteArray fracPart;
    for (int i = 0; i < d.exponent; ++i)
        intPart.append(i < d.digits.size() ? d.digits[i] : '0');
    if (intPart.isEmpty())
        intPart = "0";
    for (int i = 0; i < decimals; ++i) {
        // A negative index stands for a zero between the point and the first digit: with exponent
        // -2, the first two decimals are zeros.
        const int index = d.exponent + i;
        fracPart.append(index >= 0 && index < d.digits.size() ? d.digits[index] : '0');
    }
    if (thousands) {
        QByteArray grouped;
        const int n = intPart.size();
        for (int i = 0; i < n; ++i) {
            // A comma goes wherever the digits still to come are a multiple of three, so 1234567
            // gets one before the 2 and one before the 5. The sign is added later and never counts
            // as a digit.
            if (i > 0 && (n - i) % 3 == 0)
                grouped.append(',');
            grouped.append(intPart[i]);
        }
        intPart = grouped;
    }
    QByteArray text;
    if (d.negative)
        text.append('-');
    text.append(intPart);
    if (decimals > 0)
        text.append('.').append(fracPart);
    return QString::fromLatin1(text);
}

QByteArray Trimmed(const QString &text)
{
    return text.trimmed().toLatin1();
}
} // namespace

// The general form of value = 0.d1d2...dn x 10^exponent (digits without
// trailing zeros): fixed from 0.00001 up to 15 whole digits, else with "E".
static QString GeneralText(bool negative, const char *digits, int count, int exponent)
{
    // Both callers pass 1 to 15 digits without trailing zeros, so the longest form fits well
    // within the buffer.
    char text[64];
    int length = 0;
    if (negative)
        text[length++] = '-';
    const auto put = [&](char c) { text[length++] = c; };
    // The exponent here is one more than in scientific notation: 0.00001 has -4 and stays fixed,
    // 1E-6 has -5, and 1E15 has 16.
    if (exponent > 15 || exponent < -4) {
        put(digits[0]);
        if (count > 1) {
            put('.');
            for (int i = 1; i < count; ++i)
                put(digits[i]);
        }
        put('E');
        const auto r = std::to_chars(text + length, text + sizeof text, exponent - 1);
        length = int(r.ptr - text);
    } else if (exponent <= 0) {
        put('0');
        put('.');
        for (int i = 0; i < -exponent; ++i)
            put('0');
        for (int i = 0; i < count; ++i)
            put(digits[i]);
    } else {
        // Zeros fill up the whole part when the digits run out: "12" with exponent 4 is 1200.
        for (int i = 0; i < exponent; ++i)
            put(i < count ? digits[i] : '0');
        if (count > exponent) {
            put('.');
            for (int i = exponent; i < count; ++i)
                put(digits[i]);
        }
    }
    return QString::fromLatin1(text, length);
}

QString FloatToStrG(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    // This also catches -0, which therefore prints without a sign.
    if (value == 0)
        return QStringLiteral("0");
    // The shortest decimal that reads back as the value: when it has at most
    // 15 significant digits, it is also the value rounded to 15 digits (the
    // rounding boundaries lie far beyond the 53 bits of a normal number's
    // precision; subnormal numbers have fewer and take the long way).
    char shortest[40];
    const auto r = std::to_chars(shortest, shortest + sizeof shortest, std::fabs(value), std::chars_format::scientific);
    char digits[24];
    int count = 0;
    const char *p = shortest;
    for (; p < r.ptr && *p != 'e'; ++p) {
        if (*p != '.')
            digits[count++] = *p;
    }
    if (count <= 15 && p < r.ptr && std::fabs(value) >= std::numeric_limits<double>::min()) {
        while (count > 1 && digits[count - 1] == '0')
            --count;
        int exponent = 0;
        // from_chars does not accept a leading "+", so it is stepped over; a "-" is read as part
        // of the number.
        std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), r.ptr, exponent);
        return GeneralText(value < 0, digits, count, exponent + 1);
    }
    // 0.1 + 0.2 comes here, because its shortest form 0.30000000000000004 has 17 digits; rounded
    // to 15 it prints as "0.3".
    const Decimal d = ToDecimal(value, 15);
    if (d.digits.isEmpty())
        return QStringLiteral("0");
    return GeneralText(d.negative, d.digits.constData(), int(d.digits.size()), d.exponent);
}

// The cap is applied after each digit, so an exponent of any length cannot overflow; once reached,
// it holds. Without digits the result is 0.
qint64 NumberTextParts::Exponent() const
{
    constexpr qint64 Limit = 1'000'000'000'000;
    qint64 value = 0;
    for (const char c : ExponentDigits)
        value = std::min(value * 10 + (c - '0'), Limit);
    return ExponentNegative ? -value : value;
}

// Gives the power of ten that goes with the form 0.d1d2..., d1 being the first nonzero digit:
// "0.05" gives 1 - 2 = -1, and "120e3" gives 3 + 3 = 6. A text of zeros only gives 0.
qint64 NumberTextParts::Magnitude() const
{
    const QByteArray digits = Whole + Fraction;
    qsizetype lead = 0;
    while (lead < digits.size() && digits[lead] == '0')
        ++lead;
    if (lead == digits.size())
        return 0;
    return Whole.size() - lead + Exponent();
}

// Takes an optional sign, digits with an optional point, and an optional exponent. One digit on
// either side of the point is enough, so ".5" and "5." pass, while "." and "1e" fail. After a
// failure, parts holds what was read up to there.
bool ScanNumberText(const QString &text, NumberTextParts &parts)
{
    const QByteArray s = Trimmed(text);
    const char *p = s.constData();
    const char *end = p + s.size();
    auto digitsFrom = [&](const char *start) {
        const char *q = start;
        while (q < end && *q >= '0' && *q <= '9')
            ++q;
        return q;
    };
    parts = NumberTextParts();
    if (p < end && (*p == '+' || *p == '-')) {
        parts.Negative = *p == '-';
        ++p;
    }
    const char *q = digitsFrom(p);
    parts.Whole = QByteArray(p, q - p);
    if (q < end && *q == '.') {
        p = q + 1;
        q = digitsFrom(p);
        parts.Fraction = QByteArray(p, q - p);
    }
    if (parts.Whole.isEmpty() && parts.Fraction.isEmpty())
        return false;
    if (q < end && (*q == 'e' || *q == 'E')) {
        parts.HasExponent = true;
        ++q;
        if (q < end && (*q == '+' || *q == '-'))
            parts.ExponentNegative = *q++ == '-';
        p = q;
        q = digitsFrom(p);
        parts.ExponentDigits = QByteArray(p, q - p);
        if (parts.ExponentDigits.isEmpty())
            return false;
    }
    // Anything left over refuses the text, including the commas that FormatNumber writes.
    return q == end;
}

bool TryStrToFloat(const QString &text, double &value)
{
    NumberTextParts parts;
    if (!ScanNumberText(text, parts))
        return false;
    // Rebuilds the number in a form from_chars accepts: no sign, a digit before the point, and no
    // point without decimals. The sign is applied at the end.
    QByteArray normal = parts.Whole.isEmpty() ? QByteArray("0") : parts.Whole;
    if (!parts.Fraction.isEmpty())
        normal.append('.').append(parts.Fraction);
    if (parts.HasExponent)
        normal.append(parts.ExponentNegative ? "e-" : "e").append(parts.ExponentDigits);
    double result = 0;
    auto r = std::from_chars(normal.constData(), normal.constData() + normal.size(), result);
    if (r.ec == std::errc::invalid_argument || r.ptr != normal.constData() + normal.size())
        return false;
    // The error code does not tell too large from too small, so Magnitude decides: "1e400" gives
    // 401 and is refused, "1e-400" gives -399 and reads as 0.
    if (r.ec == std::errc::result_out_of_range) {
        // Underflow reads as 0; overflow does not convert.
        if (parts.Magnitude() > 0)
            return false;
        result = 0;
    }
    value = parts.Negative ? -result : result;
    return true;
}

double StrToFloat(const QString &text)
{
    double value = 0;
    if (!TryStrToFloat(text, value))
        throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
    return value;
}

double StrToFloatDef(const QString &text, double fallback)
{
    double value = 0;
    return TryStrToFloat(text, value) ? value : fallback;
}

bool TryStrToInt(const QString &text, int &value)
{
    const QByteArray s = Trimmed(text);
    const char *p = s.constData();
    const char *end = p + s.size();
    if (p < end && *p == '+')
        ++p;
    if (p == end)
        return false;
    int result = 0;
    auto r = std::from_chars(p, end, result, 10);
    // The number must use up the whole text and fit an int: "12a" and "2147483648" both fail.
    if (r.ec != std::errc() || r.ptr != end)
        return false;
    value = result;
    return true;
}

int StrToInt(const QString &text)
{
    int value = 0;
    if (!TryStrToInt(text, value))
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return value;
}

int StrToIntDef(const QString &text, int fallback)
{
    int value = 0;
    return TryStrToInt(text, value) ? value : fallback;
}

QString FormatFixed(double value, int decimals)
{
    // NaN and the infinities have no digits for ToDecimal to extract, so they must leave here.
    if (!std::isfinite(value))
        return FloatToStrG(value);
    decimals = std::clamp(decimals, 0, 18);
    return FixedText(ToFixedDecimal(value, decimals), decimals, false);
}

QString FormatNumber(double value, int decimals)
{
    if (!std::isfinite(value))
        return FloatToStrG(value);
    decimals = std::clamp(decimals, 0, 18);
    return FixedText(ToFixedDecimal(value, decimals), decimals, true);
}

double DateToDayNumber(const QDate &date)
{
    // 1900-01-01 is day 2 and 1899-12-29 is day -1. daysTo returns 0 for an invalid date, which
    // looks the same as day 0, so validity has to be checked beforehand.
    return double(DayZero.daysTo(date));
}

QDate DayNumberToDate(double dayNumber)
{
    // Day numbers from damaged data may be NaN or far beyond any calendar;
    // they name no date (and must not reach the integer conversion).
    if (!(std::fabs(dayNumber) < 1e15))
        return QDate();
    // Truncating towards zero drops the time of day on both sides of day 0: -1.25 gives day -1,
    // where rounding down would give day -2.
    return DayZero.addDays(qint64(std::trunc(dayNumber)));
}

double DateTimeToDayNumber(const QDateTime &dateTime)
{
    const double days = DateToDayNumber(dateTime.date());
    const double fraction = dateTime.time().msecsSinceStartOfDay() / 86400000.0;
    // Before day 0 the time still counts forwards from midnight, as templates
    // store it: -1.25 is 1899-12-29 06:00.
    return days < 0 ? days - fraction : days + fraction;
}

double NowDayNumber()
{
    return DateTimeToDayNumber(QDateTime::currentDateTime());
}

QString DateToStr(double dayNumber)
{
    return DateToText(DayNumberToDate(dayNumber));
}

QString DateToText(const QDate &date)
{
    if (!date.isValid())
        return QString();
    int year = date.year();
    const bool negative = year < 0;
    year = std::abs(year);
    char text[16];
    int length = 0;
    if (negative)
        text[length++] = '-';
    // At least four digits for the year, as "yyyy" writes it.
    char yearDigits[12];
    const auto r = std::to_chars(yearDigits, yearDigits + sizeof yearDigits, year);
    // Year 987 gets one zero and reads "0987".
    for (int pad = int(r.ptr - yearDigits); pad < 4; ++pad)
        text[length++] = '0';
    for (const char *p = yearDigits; p < r.ptr; ++p)
        text[length++] = *p;
    const int month = date.month();
    const int day = date.day();
    text[length++] = '-';
    text[length++] = char('0' + month / 10);
    text[length++] = char('0' + month % 10);
    text[length++] = '-';
    text[length++] = char('0' + day / 10);
    text[length++] = char('0' + day % 10);
    return QString::fromLatin1(text, length);
}

bool TryStrToDate(const QString &text, double &dayNumber)
{
    const QString s = text.trimmed();
    // One "/" anywhere makes it the separator. With "-" between the parts, a year with a leading
    // minus splits into four parts and is refused.
    const QStringList parts = s.split(s.contains(QLatin1Char('/')) ? QLatin1Char('/') : QLatin1Char('-'));
    if (parts.size() != 3)
        return false;
    int y = 0, m = 0, d = 0;
    if (!TryStrToInt(parts[0], y) || !TryStrToInt(parts[1], m) || !TryStrToInt(parts[2], d))
        return false;
    // The length of the text decides, not the value: "49" is 2049 and "50" is 1950, but "0049"
    // stays year 49.
    if (parts[0].size() <= 2)
        y += y < 50 ? 2000 : 1900;
    const QDate date(y, m, d);
    // Parts that are numbers but name no calendar day, such as 2023-02-30, are refused here.
    if (!date.isValid())
        return false;
    dayNumber = DateToDayNumber(date);
    return true;
}
