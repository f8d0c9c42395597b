#include "platform/text/Currency.h"

#include "platform/text/NumberText_p.h"

#include <cmath>
#include <limits>

namespace {
constexpr long double Limit = 9.2233720368547758e18L;
}

Currency Currency::FromDouble(long double value)
{
    const long double scaled = std::nearbyint(value * 10000.0L);
    if (std::isnan(scaled))
        return {};
    if (scaled >= Limit)
        return {std::numeric_limits<qint64>::max()};
    if (scaled <= -Limit)
        return {std::numeric_limits<qint64>::min()};
    return {static_cast<qint64>(scaled)};
}

QString Currency::ToString() const
{
    const bool negative = Value < 0;
    // Unsigned arithmetic keeps the most negative amount printable.
    const quint64 magnitude = negative ? quint64(0) - quint64(Value) : quint64(Value);
    QString text = QString::number(magnitude / 10000);
    quint64 fraction = magnitude % 10000;
    if (fraction != 0) {
        QString digits = QString::number(fraction).rightJustified(4, QLatin1Char('0'));
        while (digits.endsWith(QLatin1Char('0')))
            digits.chop(1);
        text += QLatin1Char('.') + digits;
    }
    return negative ? QLatin1Char('-') + text : text;
}

bool Currency::TryParse(const QString &text, Currency &amount)
{
    NumberTextParts parts;
    if (!ScanNumberText(text, parts))
        return false;
    // Read in decimal, digit by digit: a double in between would lose the last
    // of the four decimals above 2^53 ten-thousandths (about 900 billion).
    QByteArray digits = parts.Whole + parts.Fraction;
    qsizetype lead = 0;
    while (lead < digits.size() && digits[lead] == '0')
        ++lead;
    qsizetype last = digits.size();
    while (last > lead && digits[last - 1] == '0')
        --last;
    if (lead == last) {
        amount = Currency();
        return true;
    }
    digits = digits.mid(lead, last - lead);
    // The value is 0.d1d2... x 10^Magnitude; its ten-thousandths have `wholeDigits`
    // digits before their point.
    const qint64 wholeDigits = parts.Magnitude() + 4;
    if (wholeDigits > 19)
        return false; // 10^19 ten-thousandths and more
    quint64 units = 0;
    for (qint64 i = 0; i < wholeDigits; ++i)
        units = units * 10 + quint64(i < digits.size() ? digits[i] - '0' : 0);
    // Ties to even, on the exact digits. Below a tenth of a unit (wholeDigits
    // < 0) the first dropped digit is a 0.
    if (wholeDigits >= 0 && wholeDigits < digits.size()) {
        const char next = digits[wholeDigits];
        const bool more = wholeDigits + 1 < digits.size(); // trailing zeros are gone
        if (next > '5' || (next == '5' && (more || units % 2 == 1)))
            ++units; // at most 10^19, still within 64 bits
    }
    const quint64 limit = parts.Negative ? quint64(1) << 63 : (quint64(1) << 63) - 1;
    if (units > limit)
        return false;
    // Unsigned negation keeps the most negative amount.
    amount.Value = qint64(parts.Negative ? quint64(0) - units : units);
    return true;
}
