// A 32-bit field reads as its two's-complement value, never as C++ UB.
#include <gtest/gtest.h>

#include <climits>

#include "core/wrap_math.h"

TEST(WrapMath, FieldsReadAsTwosComplement) {
    struct Case {
        uint32_t Field;
        int32_t Want;
    } cases[] = {
        {0, 0}, {0x7FFFFFFFu, INT32_MAX}, {0x80000000u, INT32_MIN}, {0xFFFFFFFFu, -1}, {0xFFFFFF38u, -200},
    };
    for (const Case& c : cases) EXPECT_EQ(c.Want, ToSigned(c.Field)) << c.Field;
}
