#include "model/CapitalAmounts.h"

#include <array>

namespace {
constexpr int Places = 16; // place 0 is the highest (仟 of 兆), place 15 the ones (元)

const std::array<QString, 10> &Numerals()
{
    static const std::array<QString, 10> numerals = {
        QStringLiteral("零"), QStringLiteral("壹"), QStringLiteral("贰"), QStringLiteral("叁"), QStringLiteral("肆"),
        QStringLiteral("伍"), QStringLiteral("陆"), QStringLiteral("柒"), QStringLiteral("捌"), QStringLiteral("玖")};
    return numerals;
}

const std::array<QString, Places> &PlaceUnits()
{
    static const std::array<QString, Places> units = {
        QStringLiteral("仟"), QStringLiteral("佰"), QStringLiteral("拾"), QStringLiteral("兆"),
        QStringLiteral("仟"), QStringLiteral("佰"), QStringLiteral("拾"), QStringLiteral("亿"),
        QStringLiteral("仟"), QStringLiteral("佰"), QStringLiteral("拾"), QStringLiteral("万"),
        QStringLiteral("仟"), QStringLiteral("佰"), QStringLiteral("拾"), QStringLiteral("元")};
    return units;
}

bool IsGroupPlace(int place)
{
    return place % 4 == 3;
} // 兆, 亿, 万, 元

const QString &Numeral(QChar digit)
{
    return Numerals()[digit.unicode() - u'0'];
}

// The amount split the way both forms read it: the integer digits and at most the
// first two decimals of the amount written without trailing zeros (12.5 gives
// "12" and "5", 12.0001 gives "12" and "00", 12 gives "12" and "").
struct AmountText
{
    QString Integer;
    QString Fraction;
};

// The digits of |value| in ten-thousandths; unsigned arithmetic so that the
// smallest amount has an absolute value too.
AmountText SplitAbsolute(qint64 value)
{
    const quint64 magnitude = value < 0 ? quint64(0) - quint64(value) : quint64(value);
    AmountText text;
    text.Integer = QString::number(magnitude / 10000);
    QString decimals = QStringLiteral("%1").arg(magnitude % 10000, 4, 10, QLatin1Char('0'));
    while (decimals.endsWith(u'0'))
        decimals.chop(1);
    text.Fraction = decimals.left(2);
    return text;
}

struct PlaceTexts
{
    std::array<QString, Places> N;
    std::array<QString, Places> U;
};

PlaceTexts FillPlaces(const QString &integer)
{
    PlaceTexts places;
    for (int i = 0; i < integer.size(); ++i) {
        const int place = Places - 1 - i;
        places.N[place] = Numeral(integer.at(integer.size() - 1 - i));
        places.U[place] = PlaceUnits()[place];
    }
    return places;
}

QString ShortForm(const AmountText &amount)
{
    PlaceTexts p = FillPlaces(amount.Integer);
    const QString &zero = Numerals()[0];

    // Zero pass from the ones upwards. lowerNonZero: the next lower place was not
    // zero; groupSilent: no non-zero digit since the last group boundary. Trailing
    // zeros of a group vanish, a run of zeros inside a group leaves one 零.
    bool lowerNonZero = true;
    bool groupSilent = true;
    for (int k = Places - 1; k >= 0; --k) {
        if (IsGroupPlace(k))
            groupSilent = true;
        if (p.N[k] == zero) {
            if (!IsGroupPlace(k))
                p.U[k].clear();
            if (groupSilent || !lowerNonZero)
                p.N[k].clear();
            lowerNonZero = false;
        } else {
            lowerNonZero = true;
            groupSilent = false;
        }
    }
    // A group without any digit loses its unit (兆, 亿, 万; never 元).
    for (const int group : {11, 7, 3}) {
        bool empty = true;
        for (int k = group - 3; k <= group; ++k)
            empty = empty && p.N[k].isEmpty();
        if (empty)
            p.U[group].clear();
    }

    QString text;
    for (int k = 0; k < Places; ++k)
        text += p.N[k] + p.U[k];

    const QString &f = amount.Fraction;
    if (f.isEmpty() || f.toInt() == 0)
        return text + QStringLiteral("整");
    // The "." is part of the written form.
    if (f.size() == 1)
        return text + u'.' + Numeral(f.at(0)) + QStringLiteral("角");
    if (f.at(0) == u'0')
        return text + QStringLiteral(".零角") + Numeral(f.at(1)) + QStringLiteral("分");
    if (f.at(1) == u'0')
        return text + u'.' + Numeral(f.at(0)) + QStringLiteral("角");
    return text + u'.' + Numeral(f.at(0)) + QStringLiteral("角") + Numeral(f.at(1)) + QStringLiteral("分");
}

QString LongForm(const AmountText &amount)
{
    const PlaceTexts p = FillPlaces(amount.Integer);
    QString text;
    for (int k = Places - int(amount.Integer.size()); k < Places; ++k)
        text += p.N[k] + p.U[k];

    const QString &f = amount.Fraction;
    if (f.isEmpty())
        return text + QStringLiteral("零角零分");
    if (f.size() == 1)
        return text + Numeral(f.at(0)) + QStringLiteral("角零分");
    return text + Numeral(f.at(0)) + QStringLiteral("角") + Numeral(f.at(1)) + QStringLiteral("分");
}

QString Convert(Currency amount, QString (*form)(const AmountText &))
{
    if (amount.Value == 0)
        return QStringLiteral("零元");
    const AmountText text = SplitAbsolute(amount.Value);
    // Unreachable with a 64-bit amount (at most 15 integer digits), kept as the
    // guard of the 16-place table.
    if (text.Integer.size() > Places)
        return QStringLiteral("Error");
    const QString body = form(text);
    return amount.Value < 0 ? QStringLiteral("负") + body : body;
}
} // namespace

QString CurrencyToChineseShort(Currency amount)
{
    return Convert(amount, ShortForm);
}

QString CurrencyToChineseLong(Currency amount)
{
    return Convert(amount, LongForm);
}
