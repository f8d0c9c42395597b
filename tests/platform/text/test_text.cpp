#include <gtest/gtest.h>

#include "platform/Exception.h"
#include "platform/text/AnsiText.h"
#include "platform/text/Currency.h"
#include "platform/text/NumberText.h"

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
        {0, "0"},
        {1, "1"},
        {-2.5, "-2.5"},
        {0.1, "0.1"},
        {1.0 / 3, "0.333333333333333"},
        {123456789012345.0, "123456789012345"},
        {1e15, "1E15"},
        {1e20, "1E20"},
        {0.0001, "0.0001"},
        {1.5e-7, "1.5E-7"},
        {-1.25e100, "-1.25E100"},
        {2.0 / 3, "0.666666666666667"},
        {0.1 + 0.2, "0.3"},
        // Fixed from 0.00001 up, scientific only below.
        {0.00001, "0.00001"},
        {-0.00001, "-0.00001"},
        {0.0000123456789, "0.0000123456789"},
        {0.000009999999999999999, "0.00001"}, // rounds up into the fixed range
        {0.00000999999999999999, "9.99999999999999E-6"},
        {0.000001, "1E-6"},
        {999999999999999.0, "999999999999999"},
        {999999999999999.9, "1E15"},
        // Half up on the 18 digits: 1.000000000000145 is 1.00000000000014499...
        {1.000000000000145, "1.00000000000015"},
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

// Amount texts read in decimal, exact to the fourth decimal over the whole
// 64-bit range; a double in between would lose digits above 2^53 units.
TEST(Currency, ParsesExactlyInDecimal)
{
    constexpr qint64 Max = std::numeric_limits<qint64>::max();
    constexpr qint64 Min = std::numeric_limits<qint64>::min();
    const struct
    {
        const char *Text;
        qint64 Units;
    } amounts[] = {
        {"922337203685477.5807", Max},
        {"-922337203685477.5808", Min},
        {"92233720368547.7807", 922337203685477807},
        {"900719925474.0993", 9007199254740993}, // 2^53 + 1 units
        {"123456789012345.6789", 1234567890123456789},
        {"0.0001", 1},
        {"-0.0001", -1},
        // Past four decimals: ties to even on the exact digits.
        {"0.00005", 0},
        {"0.00015", 2},
        {"0.000150", 2},
        {"0.00025", 2},
        {"0.000250000000000000000001", 3},
        {"-0.00025", -2},
        {"-0.00035", -4},
        {"1.99999", 20000},
        {"0.00004999", 0},
        {"922337203685477.58065", Max - 1}, // ...806.5 units go to the even ...806
        {"-922337203685477.58085", Min},    // ...808.5 to the even ...808
        {"922337203685477.58074999", Max},
        // Syntax as the float reader takes it: blanks, signs, bare points.
        {" 12.5 ", 125000},
        {"+3", 30000},
        {".5", 5000},
        {"5.", 50000},
        {"-0", 0},
        {"000123.4500", 1234500},
        // Exponents: the value mantissa x 10^exponent, exactly, then rounded.
        {"1.5E3", 15000000},
        {"1.5e+3", 15000000},
        {"12345678E-4", 12345678},
        {"1.23456789E5", 1234567890},
        {"1.5E-4", 2},
        {"5E-5", 0},
        {"1E-99999999999999999999", 0},
        {"0E99999", 0},
        {"9.223372036854775807E14", Max},
        {"-9223372036854775808E-4", Min},
    };
    for (const auto &a : amounts) {
        Currency amount = Currency::FromUnits(-42);
        EXPECT_TRUE(Currency::TryParse(QString::fromLatin1(a.Text), amount)) << a.Text;
        EXPECT_EQ(amount.Value, a.Units) << a.Text;
    }
    // Out of range, before or after rounding, and texts that are no number.
    for (const char *bad : {"922337203685477.5808",
                            "-922337203685477.5809",
                            "922337203685477.58075",
                            "1E15",
                            "-1E19",
                            "1E99999999999999999999",
                            "99999999999999999999",
                            "",
                            " ",
                            ".",
                            "-",
                            "1,000",
                            "1e",
                            "1E+",
                            "0x10",
                            "1.2.3",
                            "12a",
                            "1 2",
                            "inf",
                            "nan"}) {
        Currency amount = Currency::FromUnits(-42);
        EXPECT_FALSE(Currency::TryParse(QString::fromLatin1(bad), amount)) << bad;
        EXPECT_EQ(amount.Value, -42) << bad;
    }
    // Every amount reads back from its own text.
    for (const qint64 units :
         {Max, Min, qint64(0), qint64(-1), qint64(9007199254740993), qint64(-123456789012345678)}) {
        Currency amount;
        ASSERT_TRUE(Currency::TryParse(Currency::FromUnits(units).ToString(), amount)) << units;
        EXPECT_EQ(amount.Value, units);
    }
}

// The float reader and the amount reader share one grammar.
TEST(NumberText, FloatAndAmountReadersTakeTheSameTexts)
{
    for (const char *text :
         {"1", "-1.5", "+.5", "5.", " 7 ", "1E5",   "1e-5", "-2.5E+3", "0",    "00.100", "\t3\n", "",
          ".", "+",    "E5",  "1E", "1E+", "1.2.3", "1,5",  "- 1",     "1 E5", "0x1A",   "1e400", "1e-400"}) {
        const QString s = QString::fromLatin1(text);
        double value = 0;
        Currency amount;
        const bool isFloat = TryStrToFloat(s, value);
        const bool isAmount = Currency::TryParse(s, amount);
        // Only the range differs: 1e400 is no double, and no amount either.
        EXPECT_EQ(isFloat, isAmount) << text;
    }
    double value = -1;
    EXPECT_TRUE(TryStrToFloat(QStringLiteral("1e-400"), value)); // underflow reads 0
    EXPECT_EQ(value, 0);
    // An overflow stays one even when its exponent is negative.
    EXPECT_FALSE(TryStrToFloat(QStringLiteral("1") + QString(400, QLatin1Char('0')) + QStringLiteral("e-5"), value));
}
