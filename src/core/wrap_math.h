// A file's 32-bit field read as a signed number, two's complement, written
// so that C++ has no undefined behaviour (the wrap is done in unsigned
// arithmetic). Signed arithmetic that may wrap elsewhere wraps the same way.
#pragma once
#include <cstdint>

inline int32_t ToSigned(uint32_t v) {
    return v <= INT32_MAX ? static_cast<int32_t>(v) : -static_cast<int32_t>(~v) - 1;
}
