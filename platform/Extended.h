#pragma once

// The 10-byte x87 extended-precision layout that template streams use for
// Extended values: 64-bit mantissa with an explicit integer bit, 15-bit exponent
// biased by 16383, sign bit; little-endian. Our own codec, so that the bytes do
// not depend on what long double is on this machine.
void EncodeExtended(long double value, unsigned char out[10]);
long double DecodeExtended(const unsigned char in[10]);
