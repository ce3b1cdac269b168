// Reading rows straight into a bottom-up bitmap must give each row the file
// bytes that plain reads give, leave the position exactly after them, and
// report how many came at the end of the file: whatever the read-ahead
// block already holds, for rows read scattered, in one piece put in order,
// or through the block.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "platform/file.h"
#include "temp_dir.h"

namespace {

struct Case {
    uint32_t Bytes, Padding, Rows;
    uint32_t Before;  // bytes read plainly first, partly from the block
};

TEST(FileReadStrided, RowsHoldTheFileBytesAndThePositionFollowsThem) {
    std::mt19937 rng(5);
    std::vector<uint8_t> file(400000);
    for (uint8_t& b : file) b = static_cast<uint8_t>(rng());
    const std::string path = TempPath("rows.bin");
    WriteWholeFile(path, file);
    const Case cases[] = {
        {512, 0, 200, 0},   {512, 0, 200, 1000},  {100, 0, 700, 7},   {100, 3, 700, 7},
        {3000, 0, 60, 0},   {3000, 2, 60, 33000}, {40000, 0, 5, 10},  {512, 0, 1000, 0},  // past the end
        {3000, 1, 200, 5},  // past the end, scattered
        {700, 0, 600, 100},  // past the end, in one piece
    };
    for (const Case& c : cases) {
        for (bool shortOfRow : {false, true}) {
            SCOPED_TRACE(std::to_string(c.Bytes) + " + " + std::to_string(c.Padding) + " bytes x " +
                         std::to_string(c.Rows) + " after " + std::to_string(c.Before) + (shortOfRow ? ", n - 1" : ""));
            FileHandle h = NoFile;
            ASSERT_TRUE(FileOpenRead(path.c_str(), &h));
            std::vector<uint8_t> head(c.Before);
            uint32_t got = 0;
            ASSERT_TRUE(FileRead(h, head.data(), c.Before, &got));
            const uint32_t step = c.Bytes + c.Padding;
            std::vector<uint8_t> bitmap(static_cast<size_t>(step) * c.Rows, 0xEE);
            StridedPieces rows{bitmap.data() + static_cast<size_t>(step) * (c.Rows - 1), step, c.Bytes, c.Rows};
            const uint32_t n = c.Bytes * c.Rows - (shortOfRow ? 1 : 0);
            ASSERT_TRUE(FileReadStrided(h, rows, n, &got));
            const uint32_t left = static_cast<uint32_t>(file.size()) - c.Before;
            EXPECT_EQ(std::min(n, left), got);
            for (uint32_t r = 0; r < got / c.Bytes; r++) {
                const uint8_t* row = rows.First - static_cast<size_t>(r) * step;
                const uint8_t* want = file.data() + c.Before + static_cast<size_t>(r) * c.Bytes;
                ASSERT_TRUE(std::equal(want, want + c.Bytes, row)) << "row " << r;
                for (uint32_t p = 0; p < c.Padding; p++) ASSERT_EQ(0xEE, row[c.Bytes + p]) << "padding of row " << r;
            }
            uint64_t at = 0;
            ASSERT_TRUE(FilePosition(h, &at));
            EXPECT_EQ(c.Before + got, at);
            uint8_t next[16] = {};
            uint32_t more = 0;
            ASSERT_TRUE(FileRead(h, next, sizeof next, &more));
            ASSERT_EQ(std::min<uint32_t>(sizeof next, left - got), more);
            EXPECT_TRUE(std::equal(next, next + more, file.data() + at));
            EXPECT_EQ(got == left, more == 0 && FileAtEnd(h));
            FileClose(h);
        }
    }
}

}  // namespace
