// RoundTo15Digits against the text route it replaces: FloatToStrG, then the
// double nearest to that text. Every comparison is bit for bit.

#include <gtest/gtest.h>

#include "platform/text/NumberText.h"
#include "platform/text/NumberText_p.h"

#include <bit>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

namespace {

constexpr double Inf = std::numeric_limits<double>::infinity();

// The text route: FloatToStrG's 15 digits read back as strtod reads them
// (INF past the largest double, where TryStrToFloat refuses the text).
double ReadBack(const QByteArray &text, double value)
{
    double result = 0;
    const auto read = std::from_chars(text.constData(), text.constData() + text.size(), result);
    if (read.ec == std::errc::result_out_of_range)
        return value < 0 ? -Inf : Inf;
    EXPECT_EQ(read.ec, std::errc()) << text.constData();
    double viaReader = 0;
    if (TryStrToFloat(QString::fromLatin1(text), viaReader)) {
        EXPECT_EQ(std::bit_cast<std::uint64_t>(viaReader), std::bit_cast<std::uint64_t>(result)) << text.constData();
    }
    return result;
}

double ThroughText(double value)
{
    return ReadBack(FloatToStrG(value).toLatin1(), value);
}

std::string Describe(double value)
{
    char text[64];
    *std::to_chars(text, text + sizeof text - 1, value).ptr = 0;
    return text;
}

// 15 digits as N x 10^S with N from 10^14 below 10^15.
struct Digits15
{
    std::uint64_t N = 0;
    int S = 0;
    bool operator==(const Digits15 &) const = default;
};

Digits15 Normal(std::uint64_t n, int s)
{
    while (n >= 1'000'000'000'000'000)
        n /= 10, ++s;
    while (n != 0 && n < 100'000'000'000'000)
        n *= 10, --s;
    return {n, s};
}

// The digits a FloatToStrG text shows.
Digits15 TextDigits(const QByteArray &text)
{
    const qsizetype e = text.indexOf('E');
    const QByteArray mantissa = text.left(e < 0 ? text.size() : e);
    int s = e < 0 ? 0 : text.mid(e + 1).toInt();
    const qsizetype point = mantissa.indexOf('.');
    if (point >= 0)
        s -= int(mantissa.size() - point - 1);
    QByteArray digits = mantissa;
    digits.replace('.', "").replace('-', "");
    return Normal(digits.toULongLong(), s);
}

// Counts mismatches rather than stopping, and names the first few.
class Sweep
{
public:
    void Check(double value)
    {
        ++m_count;
        const QByteArray text = FloatToStrG(value).toLatin1();
        const double expected = ReadBack(text, value);
        const double actual = RoundTo15Digits(value);
        quint64 n = 0;
        int s = 0;
        const bool hasDigits = Get15Digits(value, n, s);
        if (std::bit_cast<std::uint64_t>(actual) != std::bit_cast<std::uint64_t>(expected)) {
            if (++m_failures <= 10)
                ADD_FAILURE() << Describe(value) << ": " << Describe(actual) << ", the text gives "
                              << Describe(expected);
        } else if (value != 0 && (!hasDigits || Normal(n, s) != TextDigits(text))) {
            if (++m_failures <= 10)
                ADD_FAILURE() << Describe(value) << ": digits " << n << "E" << s << ", the text shows "
                              << text.constData();
        }
    }
    void CheckWithNeighbours(double value, int ulps)
    {
        double up = value;
        double down = value;
        Check(value);
        for (int i = 0; i < ulps; ++i) {
            up = std::nextafter(up, Inf);
            down = std::nextafter(down, 0.0);
            if (std::isfinite(up))
                Check(up);
            if (down > 0)
                Check(down);
        }
    }
    ~Sweep() { EXPECT_EQ(m_failures, 0) << "of " << m_count << " values"; }

    long Count() const { return m_count; }

private:
    long m_count = 0;
    long m_failures = 0;
};

double Read(const std::string &text)
{
    double value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

TEST(RoundTo15Digits, NamedValues)
{
    const double denormMin = std::numeric_limits<double>::denorm_min();
    const struct
    {
        double Value;
        double Expected;
    } cases[] = {
        {0.1 + 0.2, 0.3},
        {1.0 / 3, 0.333333333333333},
        {-2.0 / 3, -0.666666666666667},
        {M_PI, 3.14159265358979},
        {123456789012345.6, 123456789012346},
        {0.30000000000000004 - 0.3, 5.55111512312578e-17},
        // The 18 digits FloatToStrG starts from are 1.00000000000014500:
        // half up on those, though the exact value lies below the half.
        {1.000000000000145, 1.00000000000015},
        {0.9999999999999999, 1},
        {9.999999999999999e22, 1e23},
        {2.0, 2.0},
        {1e-5, 1e-5},
        {DBL_MAX, Inf},
        {-DBL_MAX, -Inf},
        {1.7976931348623147e308, 1.79769313486231e308},
        {DBL_MIN, 2.2250738585072e-308},
        {denormMin, denormMin},
        {-denormMin, -denormMin},
        {3 * denormMin, 1.48219693752374e-323},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(std::bit_cast<std::uint64_t>(RoundTo15Digits(c.Value)), std::bit_cast<std::uint64_t>(c.Expected))
            << Describe(c.Value) << " gave " << Describe(RoundTo15Digits(c.Value));
        EXPECT_EQ(std::bit_cast<std::uint64_t>(ThroughText(c.Value)), std::bit_cast<std::uint64_t>(c.Expected))
            << Describe(c.Value);
    }
    // "0" has no sign; NaN and the infinities pass unchanged.
    EXPECT_FALSE(std::signbit(RoundTo15Digits(-0.0)));
    EXPECT_TRUE(std::isnan(RoundTo15Digits(std::nan(""))));
    EXPECT_EQ(RoundTo15Digits(-Inf), -Inf);
}

// The decimal exponent comes from the binary one: every binade, its ends and
// values inside it; every power of ten with its neighbours, and the values
// just under it whose 18 digits carry into the next digit.
TEST(RoundTo15Digits, EveryBinadeAndEveryPowerOfTen)
{
    Sweep sweep;
    std::mt19937_64 random(15);
    for (int k = -1074; k <= 1023; ++k) {
        const double power = std::ldexp(1.0, k);
        sweep.CheckWithNeighbours(power, 2);
        for (int i = 0; i < 200; ++i) {
            const double inside = std::ldexp(1.0 + double(random() >> 12) * 0x1p-52, k);
            if (std::isfinite(inside))
                sweep.Check(inside);
        }
    }
    for (int p = -323; p <= 308; ++p) {
        const std::string e = "e" + std::to_string(p);
        for (const char *mantissa : {"1", "9.999999999999995", "9.9999999999999949", "9.99999999999999949999",
                                     "9.9999999999999995", "1.00000000000000049", "1.0000000000000005"})
            sweep.CheckWithNeighbours(Read(mantissa + e), 3);
    }
    EXPECT_GT(sweep.Count(), 400000);
}

// Values at and around the points where the 15th digit rounds: N.4995 (the
// 18-digit rounding carries from there), N.5 and N.49949, over the whole range.
TEST(RoundTo15Digits, HalfwayCases)
{
    Sweep sweep;
    std::mt19937_64 random(1501);
    std::uniform_int_distribution<std::uint64_t> fifteenDigits(100'000'000'000'000, 999'999'999'999'999);
    std::uniform_int_distribution<int> exponent(-338, 293);
    for (int i = 0; i < 100000; ++i) {
        const std::string n = std::to_string(fifteenDigits(random));
        const std::string e = "e" + std::to_string(exponent(random) - 5);
        for (const char *tail : {"49950", "50000", "49949", "49999"})
            sweep.CheckWithNeighbours(Read(n + tail + e), 2);
    }
    EXPECT_GT(sweep.Count(), 1'900'000);
}

TEST(RoundTo15Digits, RandomBitPatterns)
{
    Sweep sweep;
    std::mt19937_64 random(0x15D1617);
    while (sweep.Count() < 2'000'000) {
        const double value = std::bit_cast<double>(random());
        if (std::isfinite(value))
            sweep.Check(value);
    }
}

// What sheets hold: short decimals, their sums, differences, products and
// quotients, and magnitudes spread evenly over the usual range.
TEST(RoundTo15Digits, EverydayValues)
{
    Sweep sweep;
    std::mt19937_64 random(2024);
    std::uniform_int_distribution<int> cents(-1'000'000, 1'000'000);
    std::uniform_real_distribution<double> logMagnitude(-8, 37);
    for (int i = 0; i < 400000; ++i) {
        const double a = cents(random) / 100.0;
        const double b = cents(random) / 1000.0;
        sweep.Check(a);
        sweep.Check(a + b);
        sweep.Check(a - b);
        sweep.Check(a * b);
        if (b != 0)
            sweep.Check(a / b);
        sweep.Check(std::pow(10.0, logMagnitude(random)));
    }
    EXPECT_GT(sweep.Count(), 2'000'000);
}

// Each way of each step on its own, over every magnitude (the estimates also
// where the integers serve in practice): whenever a way answers, it answers
// what the text gives; the integers answer across their whole range and the
// estimates nearly always.
TEST(RoundTo15Digits, EachWayAgreesWithTheText)
{
    std::mt19937_64 random(77);
    std::uniform_real_distribution<double> logMagnitude(-323, 308);
    long estimates = 0;
    long undecidedDigits = 0;
    long undecidedValues = 0;
    long failures = 0;
    auto fail = [&](const char *way, double value) {
        if (++failures <= 10)
            ADD_FAILURE() << way << ": " << Describe(value);
    };
    for (int i = 0; i < 500000; ++i) {
        const double value = i % 2 ? std::pow(10.0, logMagnitude(random))
                                   : std::fabs(std::bit_cast<double>(random() & 0x7FEFFFFFFFFFFFFF));
        if (!(value > 0) || !std::isfinite(value))
            continue;
        const QByteArray general = FloatToStrG(value).toLatin1();
        const auto expected = std::bit_cast<std::uint64_t>(ReadBack(general, value));
        const Round15::Digits text = Round15::DigitsByText(value);
        if (Normal(text.N, text.S) != TextDigits(general))
            fail("digits by text", value);
        Round15::Digits digits;
        if (Round15::DigitsByIntegers(value, digits)) {
            if (digits.N != text.N || digits.S != text.S)
                fail("digits by integers", value);
        } else if (value >= 1e-12 && value < 1e42) {
            fail("digits by integers left undecided", value);
        }
        if (!Round15::DigitsByEstimate(value, digits))
            ++undecidedDigits;
        else if (digits.N != text.N || digits.S != text.S)
            fail("digits by estimate", value);
        double result = 0;
        if (Round15::ValueExactly(text, result) && std::bit_cast<std::uint64_t>(result) != expected)
            fail("value exactly", value);
        if (value >= 0x1p-1020) {
            ++estimates;
            if (!Round15::ValueByEstimate(text, result))
                ++undecidedValues;
            else if (std::bit_cast<std::uint64_t>(result) != expected)
                fail("value by estimate", value);
        }
        if (std::bit_cast<std::uint64_t>(Round15::ValueByText(text)) != expected)
            fail("value by text", value);
    }
    EXPECT_EQ(failures, 0);
    EXPECT_LT(undecidedDigits * 500, estimates) << undecidedDigits << " digits left undecided";
    EXPECT_LT(undecidedValues * 100, estimates) << undecidedValues << " values left undecided";
}

TEST(RoundTo15Digits, DigitsAsWholeNumberAndPowerOfTen)
{
    const struct
    {
        double Value;
        quint64 Digits;
        int Exponent;
    } cases[] = {
        {1.0 / 3, 333333333333333, -15},
        {-1.0 / 3, 333333333333333, -15},
        {0.1 + 0.2, 300000000000000, -15},
        {1e-5, 100000000000000, -19},
        {1.000000000000145, 100000000000015, -14},
        {0.9999999999999999, 1000000000000000, -15}, // the carry shows as 10^15
        {123456789012345.6, 123456789012346, 0},
        {DBL_MAX, 179769313486232, 294},
    };
    for (const auto &c : cases) {
        quint64 digits = 0;
        int exponent = 0;
        ASSERT_TRUE(Get15Digits(c.Value, digits, exponent)) << Describe(c.Value);
        EXPECT_EQ(digits, c.Digits) << Describe(c.Value);
        EXPECT_EQ(exponent, c.Exponent) << Describe(c.Value);
    }
    quint64 digits = 7;
    int exponent = 7;
    for (const double none : {0.0, -0.0, Inf, -Inf, std::nan("")})
        EXPECT_FALSE(Get15Digits(none, digits, exponent)) << none;
}

} // namespace
