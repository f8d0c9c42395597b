#include <gtest/gtest.h>

#include "platform/AnsiText.h"
#include "platform/Currency.h"
#include "platform/Exception.h"
#include "platform/NumberText.h"
#include "platform/Variant.h"

#include <QDate>
#include <QDateTime>

#include <clocale>
#include <cmath>

TEST(AnsiText, ConvertsThroughCodePage936)
{
    EXPECT_EQ(ToAnsi(QStringLiteral("A1")), QByteArray("A1"));
    EXPECT_EQ(ToAnsi(QStringLiteral("中文")), QByteArray("\xD6\xD0\xCE\xC4"));
    EXPECT_EQ(FromAnsi(QByteArray("\xD6\xD0\xCE\xC4")), QStringLiteral("中文"));
    // Characters outside the code page become "?", one per character.
    EXPECT_EQ(ToAnsi(QStringLiteral("a\u0E01b")), QByteArray("a?b"));
    EXPECT_EQ(ToAnsi(QString::fromUcs4(U"x\U0001F600y")), QByteArray("x?y"));
    // A lead byte without its trail byte does not swallow the text.
    EXPECT_EQ(FromAnsi(QByteArray("ab\xD6")), QStringLiteral("ab?"));
}

TEST(NumberText, GeneralFormatHas15DigitsAndUpperCaseExponent)
{
    const std::pair<double, const char *> cases[] = {
        {0, "0"},          {1, "1"},           {-2.5, "-2.5"},          {0.1, "0.1"},
        {1.0 / 3, "0.333333333333333"},        {123456789012345.0, "123456789012345"},
        {1e15, "1E15"},    {1e20, "1E20"},     {0.0001, "0.0001"},      {0.00001, "1E-5"},
        {1.5e-7, "1.5E-7"}, {-1.25e100, "-1.25E100"}, {2.0 / 3, "0.666666666666667"},
        {0.1 + 0.2, "0.3"},
    };
    for (const auto &[value, text] : cases)
        EXPECT_EQ(FloatToStrG(value), QString::fromLatin1(text)) << value;
}

TEST(NumberText, ParsingIgnoresTheMachineLocale)
{
    std::setlocale(LC_ALL, "de_DE.UTF-8"); // may be missing; the C locale proves as much
    double v = 0;
    EXPECT_TRUE(TryStrToFloat(QStringLiteral(" 1.5 "), v));
    EXPECT_EQ(v, 1.5);
    EXPECT_TRUE(TryStrToFloat(QStringLiteral("-.5E2"), v));
    EXPECT_EQ(v, -50);
    EXPECT_TRUE(TryStrToFloat(QStringLiteral("+3"), v));
    EXPECT_EQ(v, 3);
    for (const char *bad : {"", "1,5", "1.2.3", "E5", "1E", "abc", "--1", "1e999"})
        EXPECT_FALSE(TryStrToFloat(QString::fromLatin1(bad), v)) << bad;
    EXPECT_THROW(StrToFloat(QStringLiteral("x")), EConvertError);
    EXPECT_EQ(StrToIntDef(QStringLiteral("12x"), 7), 7);
    EXPECT_EQ(StrToInt(QStringLiteral("-42")), -42);
    EXPECT_THROW(StrToInt(QStringLiteral("99999999999")), EConvertError);
    std::setlocale(LC_ALL, "C");
}

TEST(NumberText, FixedFormatsRoundHalfAwayFromZero)
{
    EXPECT_EQ(FormatFixed(0.125, 2), QStringLiteral("0.13"));
    EXPECT_EQ(FormatFixed(-0.125, 2), QStringLiteral("-0.13"));
    EXPECT_EQ(FormatFixed(2.5, 0), QStringLiteral("3"));
    EXPECT_EQ(FormatFixed(9.999, 2), QStringLiteral("10.00"));
    EXPECT_EQ(FormatFixed(0.004, 2), QStringLiteral("0.00"));
    EXPECT_EQ(FormatFixed(-0.004, 2), QStringLiteral("0.00"));
    EXPECT_EQ(FormatNumber(1234567.891, 2), QStringLiteral("1,234,567.89"));
    EXPECT_EQ(FormatNumber(-999, 0), QStringLiteral("-999"));
    EXPECT_EQ(FormatNumber(1000, 1), QStringLiteral("1,000.0"));
}

TEST(NumberText, DayNumbersCountFrom18991230)
{
    EXPECT_EQ(DateToDayNumber(QDate(1899, 12, 30)), 0);
    EXPECT_EQ(DateToDayNumber(QDate(1900, 1, 1)), 2);
    EXPECT_EQ(DateToDayNumber(QDate(2024, 2, 29)), 45351);
    EXPECT_EQ(DateToStr(45351.75), QStringLiteral("2024-02-29"));
    EXPECT_EQ(DayNumberToDate(-1), QDate(1899, 12, 29));
    for (const double damaged : {std::nan(""), HUGE_VAL, -1e300, 1e18}) {
        EXPECT_FALSE(DayNumberToDate(damaged).isValid()) << damaged;
        EXPECT_EQ(DateToStr(damaged), QString()) << damaged;
    }
    EXPECT_DOUBLE_EQ(DateTimeToDayNumber(QDateTime(QDate(1900, 1, 1), QTime(18, 0))), 2.75);
    double d = 0;
    EXPECT_TRUE(TryStrToDate(QStringLiteral("2024-2-29"), d));
    EXPECT_EQ(d, 45351);
    EXPECT_FALSE(TryStrToDate(QStringLiteral("2023-02-29"), d));
    EXPECT_FALSE(TryStrToDate(QStringLiteral("29.02.2024"), d));
}

TEST(Currency, HoldsTenThousandthsAndRoundsTiesToEven)
{
    EXPECT_EQ(Currency::FromDouble(1.5).Value, 15000);
    EXPECT_EQ(Currency::FromDouble(0.00005L).Value, 0);
    EXPECT_EQ(Currency::FromDouble(0.00015L).Value, 2);
    EXPECT_EQ(Currency::FromDouble(1e30).Value, std::numeric_limits<qint64>::max());
    EXPECT_EQ(Currency::FromUnits(125000).ToString(), QStringLiteral("12.5"));
    EXPECT_EQ(Currency::FromUnits(-30001).ToString(), QStringLiteral("-3.0001"));
    EXPECT_EQ(Currency::FromUnits(0).ToString(), QStringLiteral("0"));
    EXPECT_EQ(Currency::FromUnits(std::numeric_limits<qint64>::min()).ToString(),
              QStringLiteral("-922337203685477.5808"));
    Currency c;
    EXPECT_TRUE(Currency::TryParse(QStringLiteral("12.567"), c));
    EXPECT_EQ(c.Value, 125670);
    EXPECT_FALSE(Currency::TryParse(QStringLiteral("1e300"), c));
    EXPECT_FALSE(Currency::TryParse(QStringLiteral("12a"), c));
}

TEST(Variant, ConvertsBetweenKinds)
{
    EXPECT_TRUE(Variant().IsEmpty());
    EXPECT_EQ(Variant().AsDouble(), 0);
    EXPECT_EQ(Variant().AsWide(), QString());
    EXPECT_EQ(Variant::FromInteger(42).AsWide(), QStringLiteral("42"));
    EXPECT_EQ(Variant::FromDouble(0.1).AsAnsi(), QByteArray("0.1"));
    EXPECT_EQ(Variant::FromAnsi(QByteArray("\xD6\xD0")).AsWide(), QStringLiteral("中"));
    EXPECT_EQ(Variant::FromWide(QStringLiteral("中")).AsAnsi(), QByteArray("\xD6\xD0"));
    EXPECT_EQ(Variant::FromWide(QStringLiteral(" 2.5 ")).AsDouble(), 2.5);
    EXPECT_EQ(Variant::FromDouble(2.5).AsInteger(), 2); // ties to even, not truncation
    EXPECT_EQ(Variant::FromDouble(3.5).AsInteger(), 4);
    EXPECT_EQ(Variant::FromDouble(-2.5).AsInteger(), -2);
    EXPECT_EQ(Variant::FromDouble(2.7).AsInteger(), 3);
    EXPECT_THROW(Variant::FromWide(QStringLiteral("abc")).AsDouble(), EConvertError);
    EXPECT_TRUE(Variant::FromDouble(1).IsNumeric());
    EXPECT_TRUE(Variant::FromAnsi("a").IsText());
}
