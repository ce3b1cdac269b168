// The sums are taken modulo 65521 only once per 5,552 bytes, the most for
// which B cannot pass 32 bits from sums below the modulus; in between, each
// group of eight bytes adds to B eight times the A before it plus the bytes
// weighted 8 down to 1, which keeps the loop free of a dependency per byte.
#include "read/adler32.h"

namespace {

constexpr uint32_t Modulus = 65521;
constexpr size_t LongestRun = 5552;

}  // namespace

uint32_t UpdateAdler32(uint32_t adler, const uint8_t* bytes, size_t n) {
    uint32_t a = adler & 0xFFFF;
    uint32_t b = adler >> 16;
    while (n > 0) {
        size_t run = n < LongestRun ? n : LongestRun;
        n -= run;
        for (; run >= 8; run -= 8, bytes += 8) {
            b += 8 * a;
            const uint32_t b0 = bytes[0], b1 = bytes[1], b2 = bytes[2], b3 = bytes[3];
            const uint32_t b4 = bytes[4], b5 = bytes[5], b6 = bytes[6], b7 = bytes[7];
            a += b0 + b1 + b2 + b3 + b4 + b5 + b6 + b7;
            b += 8 * b0 + 7 * b1 + 6 * b2 + 5 * b3 + 4 * b4 + 3 * b5 + 2 * b6 + b7;
        }
        for (; run > 0; run--) {
            a += *bytes++;
            b += a;
        }
        a %= Modulus;
        b %= Modulus;
    }
    return (b << 16) | a;
}
