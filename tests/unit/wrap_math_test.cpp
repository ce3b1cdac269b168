// Signed 32-bit arithmetic wraps as two's complement, never as C++ UB.
#include <gtest/gtest.h>

#include <climits>

#include "core/wrap_math.h"

TEST(WrapMath, EdgesWrapInsteadOfTrapping) {
    struct Case {
        int32_t Got, Want;
    } cases[] = {
        {WrapAdd(INT32_MAX, 1), INT32_MIN},
        {WrapSub(INT32_MIN, 1), INT32_MAX},
        {WrapMul(65536, 65536), 0},
        {WrapMul(-65536, 32768), INT32_MIN},
        {WrapDiv(INT32_MIN, -1), INT32_MIN},
        {WrapDiv(7, 0), 0},
        {WrapDiv(-7, 2), -3},
        {WrapMod(-7, 2), -1},
        {WrapMod(INT32_MIN, -1), 0},
        {ToSigned(0xFFFFFFFFu), -1},
    };
    for (const Case& c : cases) EXPECT_EQ(c.Want, c.Got);
}
