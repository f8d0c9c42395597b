// RoundTo15Digits: a double rounded to the 15 significant digits of its
// general text, computed without writing and reading the text.
//
// What the text route does. FloatToStrG takes the exact binary value to 18
// significant digits (to_chars, ties to even), rounds those half up to 15, and
// a reader returns the double nearest to that decimal (ties to even).
//
// The same in arithmetic. Let a = |x| > 0, E = floor(log10 a) and s = E - 14,
// so that 10^s is the unit of the 15th digit, and write a / 10^s = N + f with N
// whole (10^14 <= N < 10^15) and 0 <= f < 1. The 18 digits are N followed by
// the three digits of round(1000 f) (1000 carries into N). Rounding them half
// up at the 16th digit adds 1 to N exactly when round(1000 f) >= 500, that is
// when 1000 f >= 499.5 (a tie there would go to the even 500, and up; on a
// double it cannot even occur, since 999/2000 x 10^s is never dyadic with a
// 53-bit numerator). So the 15 digits are
//
//     N' = N + [2000 f >= 999] = floor((Q + 1001) / 2000),  Q = floor(2000 a / 10^s)
//
// because Q = 2000 N + floor(2000 f), and the result is the double nearest to
// N' x 10^s, with x's sign (both roundings are symmetric). A carry of the 18
// digits into a new leading digit (a just below a power of ten) needs no case
// of its own: f >= 0.9995 there, so N' = 10^15 and N' x 10^s is that power.
//
// E comes from the binary exponent k = floor(log2 a): floor(k log10 2) is E or
// E - 1. Taken as E, Q lands in [2 x 10^17, 4 x 10^18); when it is 2 x 10^18 or
// more, E was one too small, and floor(Q / 10) is Q for s + 1.
//
// Both steps, the digits N' and the double nearest to N' x 10^s, go three
// ways, tried in order:
// 1. Integers. N' from Q computed exactly in 128 bits, for s in [-27, 27]; the
//    double by one IEEE multiplication or division of two exact doubles
//    (N' < 2^53, 10^|s| <= 10^22), rounded to nearest like the reader, for s
//    in [-22, 22]. Magnitudes from 1E-8 below 1E37 go this way only.
// 2. Estimates in long double (64-bit significand, unit roundoff u = 2^-64):
//    each has a relative error below 3.0001u and answers only when that error
//    cannot change the outcome.
// 3. Text on a small buffer: the 18 digits from to_chars, the double from
//    from_chars; for what the estimates leave (about one value in 200, and
//    results below the normal range).

#include "platform/text/NumberText.h"
#include "platform/text/NumberText_p.h"

#include <array>
#include <bit>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

static_assert(FLT_EVAL_METHOD == 0, "double arithmetic must round to double");
static_assert(std::numeric_limits<long double>::digits == 64,
              "the error bounds of the estimates assume the x87 64-bit significand");

namespace {

using U128 = unsigned __int128;

constexpr std::array<std::uint64_t, 28> PowersOfFive = [] {
    std::array<std::uint64_t, 28> p{};
    p[0] = 1;
    for (size_t i = 1; i < p.size(); ++i)
        p[i] = p[i - 1] * 5; // 5^27 < 2^63
    return p;
}();

// 10^0 to 10^22: each one exactly a double, and so is each product on the way.
constexpr std::array<double, 23> ExactPowersOfTen = [] {
    std::array<double, 23> p{};
    p[0] = 1;
    for (size_t i = 1; i < p.size(); ++i)
        p[i] = p[i - 1] * 10;
    return p;
}();

// 10^0 to 10^26, exact in long double (5^26 < 2^64).
constexpr std::array<long double, 27> ExactPowersOfTenL = [] {
    std::array<long double, 27> p{};
    p[0] = 1;
    for (size_t i = 1; i < p.size(); ++i)
        p[i] = p[i - 1] * 10;
    return p;
}();

// 10^(27 i), rounded to nearest on the 64-bit significand (10^0, 10^27 exact).
constexpr long double TenPow27[] = {
    0x1.0000000000000000p+0L,    0x1.9d971e4fe8401e74p+89L,  0x1.4e1878814c9cd8a4p+179L, 0x1.0de1593369d1b5fap+269L,
    0x1.b403dcc834e11bd4p+358L,  0x1.6035ce8b6203d3c8p+448L, 0x1.1c835bd3f7d784fap+538L, 0x1.cba7de5054485d04p+627L,
    0x1.734e940c6f9c5dc2p+717L,  0x1.2bf07a143f6d39b2p+807L, 0x1.e494034e79e5b9a0p+896L, 0x1.87706b0213d09e0ep+986L,
    0x1.3c33b72569c63752p+1076L,
};

constexpr std::uint64_t TwoE17 = 200'000'000'000'000'000ULL;
constexpr std::uint64_t TwoE18 = 2'000'000'000'000'000'000ULL;

// a = M x 2^e, M whole (below 2^53).
struct Binary
{
    std::uint64_t M;
    int E;
};

Binary Decompose(double magnitude)
{
    const auto bits = std::bit_cast<std::uint64_t>(magnitude);
    const int biased = int(bits >> 52);
    const std::uint64_t fraction = bits & ((std::uint64_t(1) << 52) - 1);
    if (biased == 0)
        return {fraction, -1074}; // subnormal
    return {fraction | (std::uint64_t(1) << 52), biased - 1075};
}

// floor(k log10 2) for every k a double's binary exponent can be (78913 / 2^18
// is log10 2 within 8e-7, too little to cross a whole number for |k| < 1100;
// the tests sweep every binade).
int FloorLog10OfPowerOfTwo(int k)
{
    return (k * 78913) >> 18;
}

// s for the unit of the 15th digit, from floor(log10 a) or one less.
int FifteenthDigitUnit(const Binary &b)
{
    const int log2a = b.E + 63 - std::countl_zero(b.M);
    return FloorLog10OfPowerOfTwo(log2a) - 14;
}

// Q = floor(2000 M 2^e / 10^s), exact, for s in [-27, 27] when Q < 2^64
// (products below 2^125).
std::uint64_t ScaledFloor(const Binary &b, int s)
{
    const std::uint64_t m125 = b.M * 125; // below 2^60; 2000 = 125 x 2^4
    const int shift = b.E + 4 - s;        // 10^s = 5^s x 2^s
    if (s <= 0) {
        const U128 p = U128(m125) * PowersOfFive[size_t(-s)];
        return std::uint64_t(shift >= 0 ? p << shift : p >> -shift);
    }
    if (shift < 0) // floor(floor(x / 2^k) / 5^s) = floor(x / (2^k 5^s))
        return (m125 >> -shift) / PowersOfFive[size_t(s)];
    const U128 p = U128(m125) << shift;
    if (p >> 64 == 0)
        return std::uint64_t(p) / PowersOfFive[size_t(s)];
    return std::uint64_t(p / PowersOfFive[size_t(s)]);
}

// 10^j for 0 <= j <= 350, relative error at most (1 + u)^2 - 1: one rounded
// table entry times an exact 10^(j mod 27), rounded once.
long double TenPower(int j)
{
    return TenPow27[j / 27] * ExactPowersOfTenL[size_t(j % 27)];
}

// v x 10^s in long double, relative error below 3.0001u (v exact).
long double TimesPowerOfTen(long double v, int s)
{
    return s >= 0 ? v * TenPower(s) : v / TenPower(-s);
}

// The 64-bit significand of a long double (x87 layout: its first eight bytes,
// integer bit included).
std::uint64_t Significand(long double v)
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

// The first way of each step: the hot path, kept inline.
inline bool IntegerDigits(double Magnitude, Round15::Digits &Result)
{
    const Binary b = Decompose(Magnitude);
    int s = FifteenthDigitUnit(b);
    if (s < -27 || s > 27)
        return false;
    std::uint64_t q = ScaledFloor(b, s);
    if (q >= TwoE18) {
        q /= 10;
        ++s;
    }
    Q_ASSERT(q >= TwoE17 && q < TwoE18);
    Result = {(q + 1001) / 2000, s};
    return true;
}

inline bool ExactValue(const Round15::Digits &D, double &Result)
{
    if (D.S < -22 || D.S > 22)
        return false;
    const double n = double(D.N); // exact below 2^53
    Result = D.S >= 0 ? n * ExactPowersOfTen[size_t(D.S)] : n / ExactPowersOfTen[size_t(-D.S)];
    return true;
}

} // namespace

namespace Round15 {

bool DigitsByIntegers(double Magnitude, Digits &Result)
{
    return IntegerDigits(Magnitude, Result);
}

bool DigitsByEstimate(double Magnitude, Digits &Result)
{
    int s = FifteenthDigitUnit(Decompose(Magnitude));
    // 2000 a is exact: 53 bits times 125 x 2^4 fit 64.
    const long double a2000 = static_cast<long double>(Magnitude) * 2000;
    long double y = TimesPowerOfTen(a2000, -s);
    if (y >= TwoE18) {
        ++s;
        y = TimesPowerOfTen(a2000, -s);
    }
    // y is below 2^62, so its error is below 3.0001 x 2^-2 < 0.76. With
    // floor(y + 1001) at least 1 past a multiple of 2000 and 2 short of the
    // next, the exact value lies in the same stretch of 2000, and N' is its
    // quotient. (y + 1001 is exact: y's spacing is at most 1/2.)
    if (!(y > 0 && y < 0x1p62L))
        return false;
    const std::uint64_t z = std::uint64_t(y) + 1001;
    const std::uint64_t w = z % 2000;
    if (w < 1 || w > 1998)
        return false;
    Result = {z / 2000, s};
    return true;
}

Digits DigitsByText(double Magnitude)
{
    // "d.ddddddddddddddddde-ddd": the 18 significant digits FloatToStrG starts from.
    char text[48];
    const auto written = std::to_chars(text, text + sizeof text, Magnitude, std::chars_format::scientific, 17);
    std::uint64_t digits = std::uint64_t(text[0] - '0');
    for (int i = 2; i <= 15; ++i)
        digits = digits * 10 + std::uint64_t(text[i] - '0');
    if (text[16] >= '5')
        ++digits;
    int exponent = 0;
    std::from_chars(text + 21, written.ptr, exponent);
    if (text[20] == '-')
        exponent = -exponent;
    return {digits, exponent - 14};
}

bool ValueExactly(const Digits &D, double &Result)
{
    return ExactValue(D, Result);
}

bool ValueByEstimate(const Digits &D, double &Result)
{
    const long double v = TimesPowerOfTen(static_cast<long double>(D.N), D.S);
    // Below the normal range a double keeps fewer bits: the text takes it.
    if (!(v >= 0x1p-1021L))
        return false;
    // v lies within 3.0002 units of its last place from N' x 10^s. The 11 bits
    // under a double's 53 say how far v is from the midpoint between two
    // doubles (0x400); four units or more away, the exact value is on the same
    // side and rounds to the same double (INF past the largest, as it should).
    const unsigned below = unsigned(Significand(v) & 0x7FF);
    if (below >= 0x400 - 4 && below <= 0x400 + 4)
        return false;
    Result = static_cast<double>(v);
    return true;
}

double ValueByText(const Digits &D)
{
    char decimal[48];
    char *end = std::to_chars(decimal, decimal + 24, D.N).ptr; // 16 digits at most
    *end = 'e';
    end = std::to_chars(end + 1, decimal + sizeof decimal, D.S).ptr;
    double result = 0;
    const auto read = std::from_chars(decimal, end, result);
    if (read.ec == std::errc::result_out_of_range) // only past the largest double
        return std::numeric_limits<double>::infinity();
    return result;
}

} // namespace Round15

namespace {

inline Round15::Digits FifteenDigits(double magnitude)
{
    Round15::Digits digits;
    if (!IntegerDigits(magnitude, digits) && !Round15::DigitsByEstimate(magnitude, digits))
        digits = Round15::DigitsByText(magnitude);
    return digits;
}

} // namespace

bool Get15Digits(double value, quint64 &digits, int &exponent)
{
    if (!std::isfinite(value) || value == 0)
        return false;
    const Round15::Digits d = FifteenDigits(std::fabs(value));
    digits = d.N;
    exponent = d.S;
    return true;
}

double RoundTo15Digits(double value)
{
    if (!std::isfinite(value))
        return value;
    if (value == 0)
        return 0.0; // "0" reads back without a sign
    const Round15::Digits digits = FifteenDigits(std::fabs(value));
    double result = 0;
    if (!ExactValue(digits, result) && !Round15::ValueByEstimate(digits, result))
        result = Round15::ValueByText(digits);
    return value < 0 ? -result : result;
}
