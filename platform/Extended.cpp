#include "platform/Extended.h"

#include <cmath>
#include <cstdint>

namespace {
constexpr int Bias = 16383;
constexpr int MaxExponent = 0x7FFF;

void Store(unsigned char out[10], std::uint64_t mantissa, int exponent, bool negative)
{
    for (int i = 0; i < 8; ++i)
        out[i] = static_cast<unsigned char>(mantissa >> (8 * i));
    const unsigned top = unsigned(exponent & MaxExponent) | (negative ? 0x8000u : 0u);
    out[8] = static_cast<unsigned char>(top);
    out[9] = static_cast<unsigned char>(top >> 8);
}
} // namespace

void EncodeExtended(long double value, unsigned char out[10])
{
    const bool negative = std::signbit(value);
    if (std::isnan(value)) {
        Store(out, 0xC000000000000000ull, MaxExponent, negative);
        return;
    }
    if (std::isinf(value)) {
        Store(out, 0x8000000000000000ull, MaxExponent, negative);
        return;
    }
    if (value == 0) {
        Store(out, 0, 0, negative);
        return;
    }
    int e = 0;
    const long double fraction = std::frexp(std::fabs(value), &e); // in [0.5, 1)
    // fraction * 2^64 lies in [2^63, 2^64): the explicit integer bit is bit 63.
    std::uint64_t mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, 64));
    int exponent = e - 1 + Bias;
    if (exponent >= MaxExponent) {
        Store(out, 0x8000000000000000ull, MaxExponent, negative);
        return;
    }
    if (exponent <= 0) { // denormal: the integer bit moves right
        const int shift = 1 - exponent;
        mantissa = shift >= 64 ? 0 : mantissa >> shift;
        exponent = 0;
    }
    Store(out, mantissa, exponent, negative);
}

long double DecodeExtended(const unsigned char in[10])
{
    std::uint64_t mantissa = 0;
    for (int i = 7; i >= 0; --i)
        mantissa = (mantissa << 8) | in[i];
    const unsigned top = unsigned(in[8]) | (unsigned(in[9]) << 8);
    const bool negative = top & 0x8000u;
    const int exponent = int(top & MaxExponent);
    long double value;
    if (exponent == MaxExponent) {
        value = (mantissa << 1) == 0 ? HUGE_VALL : std::nanl("");
    } else if (exponent == 0) {
        value = std::ldexp(static_cast<long double>(mantissa), 1 - Bias - 63);
    } else {
        value = std::ldexp(static_cast<long double>(mantissa), exponent - Bias - 63);
    }
    return negative ? -value : value;
}
