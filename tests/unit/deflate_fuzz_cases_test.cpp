// The inflater's fuzz cases over real streams and damaged ones, every
// piecing the first byte can choose, so that CI runs their checks too.
#include <gtest/gtest.h>
#include <zlib.h>

#include <vector>

#include "inflate_case.h"
#include "zlib_streams.h"

TEST(InflateFuzzCases, RealAndDamagedStreamsPassBothCases) {
    std::vector<uint8_t> data(5000);
    for (size_t i = 0; i < data.size(); i++) data[i] = static_cast<uint8_t>(i % 251 ^ (i >> 6));
    const std::vector<uint8_t> z = ZlibCompress(data, {6, Z_DEFAULT_STRATEGY, 15, 1500});
    for (uint32_t option = 0; option < 64; option++)
        for (size_t damage : {size_t{0}, size_t{3}, z.size() / 2, z.size() - 2}) {
            std::vector<uint8_t> input = {static_cast<uint8_t>(option)};
            input.insert(input.end(), z.begin(), z.end());
            if (damage) input[1 + damage] ^= 0x5A;
            EXPECT_EQ("", RunInflateCase(input.data(), input.size())) << option << " " << damage;
            EXPECT_EQ("", RunInflateDifferentialCase(input.data(), input.size())) << option << " " << damage;
        }
    EXPECT_EQ("", RunInflateCase(nullptr, 0));
    EXPECT_EQ("", RunInflateDifferentialCase(nullptr, 0));
}
