/*
 * Checks how amounts are written in Chinese capital numerals, in a short form that leaves out
 * empty places and a long form that spells them out. Amounts are built from whole counts of
 * 1/10000, and both forms cut them to two decimals. The tests go from a table of ordinary values
 * to negative ones and then to the ends of the 64-bit range.
 */
#include <gtest/gtest.h>

#include <limits>

#include "model/CapitalAmounts.h"

namespace {
// Taking the raw count keeps floating-point rounding out of the input: 120500 is exactly 12.05.
Currency Amount(qint64 tenThousandths)
{
    return Currency::FromUnits(tenThousandths);
}
} // namespace

TEST(CapitalAmounts, ShortAndLongFormsTable)
{
    const struct
    {
        qint64 units; // ten-thousandths
        const char16_t *shortForm;
        const char16_t *longForm;
    } cases[] = {
        {0, u"零元", u"零元"},
        {120000, u"壹拾贰元整", u"壹拾贰元零角零分"},
        {100000, u"壹拾元整", u"壹拾零元零角零分"},
        {10010000, u"壹仟零壹元整", u"壹仟零佰零拾壹元零角零分"},
        {10100000, u"壹仟零壹拾元整", u"壹仟零佰壹拾零元零角零分"},
        {100000000, u"壹万元整", u"壹万零仟零佰零拾零元零角零分"},
        {123450000, u"壹万贰仟叁佰肆拾伍元整", u"壹万贰仟叁佰肆拾伍元零角零分"},
        {1000100000, u"壹拾万零壹拾元整", u"壹拾零万零仟零佰壹拾零元零角零分"},
        {100010000, u"壹万零壹元整", u"壹万零仟零佰零拾壹元零角零分"},
        {1000010000, u"壹拾万零壹元整", u"壹拾零万零仟零佰零拾壹元零角零分"},
        {101000000000, u"壹仟零壹拾万元整", u"壹仟零佰壹拾零万零仟零佰零拾零元零角零分"},
        {1000000000000, u"壹亿元整", u"壹亿零仟零佰零拾零万零仟零佰零拾零元零角零分"},
        {125000, u"壹拾贰元.伍角", u"壹拾贰元伍角零分"},
        {120500, u"壹拾贰元.零角伍分", u"壹拾贰元零角伍分"},
        {125600, u"壹拾贰元.伍角陆分", u"壹拾贰元伍角陆分"},
        {125670, u"壹拾贰元.伍角陆分", u"壹拾贰元伍角陆分"}, // third decimal cut, not rounded
        {125050, u"壹拾贰元.伍角", u"壹拾贰元伍角零分"},
        {120001, u"壹拾贰元整", u"壹拾贰元零角零分"},
        {5000, u"元.伍角", u"零元伍角零分"},
        // Beyond the table: the group units of 亿 and 兆.
        {10000000000000000, u"壹兆元整", u"壹兆零仟零佰零拾零亿零仟零佰零拾零万零仟零佰零拾零元零角零分"},
        {1000000010000, u"壹亿零壹元整", u"壹亿零仟零佰零拾零万零仟零佰零拾壹元零角零分"},
    };
    for (const auto &c : cases) {
        // Every row shares these two lines, so the amount is added to the message to tell which
        // one failed.
        EXPECT_EQ(CurrencyToChineseShort(Amount(c.units)), QString::fromUtf16(c.shortForm)) << c.units;
        EXPECT_EQ(CurrencyToChineseLong(Amount(c.units)), QString::fromUtf16(c.longForm)) << c.units;
    }
}

TEST(CapitalAmounts, NegativeAmountIsMarkedAndWrittenFromItsAbsoluteValue)
{
    EXPECT_EQ(CurrencyToChineseShort(Amount(-120500)), QStringLiteral("负壹拾贰元.零角伍分"));
    EXPECT_EQ(CurrencyToChineseLong(Amount(-120500)), QStringLiteral("负壹拾贰元零角伍分"));
    // In the short form a whole part of zero is left out, so 元 follows the sign directly.
    EXPECT_EQ(CurrencyToChineseShort(Amount(-5000)), QStringLiteral("负元.伍角"));
    // -0.0001 is cut to zero but keeps its sign, and it is spelled out down to 分, whereas an
    // amount of exactly 0 gives just 零元.
    EXPECT_EQ(CurrencyToChineseLong(Amount(-1)), QStringLiteral("负零元零角零分"));
}

TEST(CapitalAmounts, ExtremeAmountsFitTheSixteenPlaces)
{
    // 922337203685477.5807 and its negative counterpart one unit further out,
    // whose absolute value does not fit a signed 64-bit count.
    const Currency largest = Amount(std::numeric_limits<qint64>::max());
    const Currency smallest = Amount(std::numeric_limits<qint64>::min());
    // Cut to two decimals, both amounts are 922337203685477.58, so one text serves for both and
    // only the sign is added.
    const QString expected = QStringLiteral("玖佰贰拾贰兆叁仟叁佰柒拾贰亿零叁佰陆拾捌万伍仟肆佰柒拾柒元.伍角捌分");
    EXPECT_EQ(CurrencyToChineseShort(largest), expected);
    EXPECT_EQ(CurrencyToChineseShort(smallest), QStringLiteral("负") + expected);
    EXPECT_TRUE(CurrencyToChineseLong(smallest).startsWith(QStringLiteral("负玖佰贰拾贰兆叁仟")));
    EXPECT_TRUE(CurrencyToChineseLong(smallest).endsWith(QStringLiteral("柒元伍角捌分")));
}
