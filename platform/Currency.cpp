#include "platform/Currency.h"

#include "platform/NumberText.h"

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
    double value = 0;
    if (!TryStrToFloat(text, value))
        return false;
    const long double scaled = static_cast<long double>(value) * 10000.0L;
    if (!std::isfinite(scaled) || std::fabs(scaled) >= Limit)
        return false;
    amount = FromDouble(value);
    return true;
}
