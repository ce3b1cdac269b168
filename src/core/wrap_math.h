// Signed 32-bit arithmetic as the file formats define it: two's-complement
// wrap-around and division truncating toward zero, written so that C++ has
// no undefined behaviour (the wrap is done in unsigned arithmetic).
#pragma once
#include <cstdint>

inline int32_t ToSigned(uint32_t v) {
    return v <= INT32_MAX ? static_cast<int32_t>(v) : -static_cast<int32_t>(~v) - 1;
}
inline int32_t WrapAdd(int32_t a, int32_t b) { return ToSigned(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }
inline int32_t WrapSub(int32_t a, int32_t b) { return ToSigned(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }
inline int32_t WrapMul(int32_t a, int32_t b) { return ToSigned(static_cast<uint32_t>(a) * static_cast<uint32_t>(b)); }
// Truncating division; x / 0 gives 0 and INT32_MIN / -1 wraps to INT32_MIN.
inline int32_t WrapDiv(int32_t a, int32_t b) {
    if (b == 0) return 0;
    if (b == -1) return WrapSub(0, a);
    return a / b;
}
inline int32_t WrapMod(int32_t a, int32_t b) {
    if (b == 0 || b == -1) return 0;
    return a % b;
}
