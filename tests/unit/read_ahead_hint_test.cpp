// A hint of where the reader stops only sizes what the read-ahead fetches:
// reads that go on past it, or meet the end of the file before it or right
// at it, must still give the file's bytes, keep the position, and tell the
// end of the file exactly where it is.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "platform/file.h"
#include "temp_dir.h"

namespace {

struct Case {
    uint32_t Seek;    // where the reading starts, past the first block
    uint32_t Expect;  // the hinted end
    uint32_t Read;    // bytes then read, in pieces of Piece
    uint32_t Piece;
};

TEST(ReadAheadHint, ReadsPastOrShortOfTheHintGiveTheFileBytes) {
    std::mt19937 rng(11);
    std::vector<uint8_t> file(200000);
    for (uint8_t& b : file) b = static_cast<uint8_t>(rng());
    const std::string path = TempPath("hint.bin");
    WriteWholeFile(path, file);
    const uint32_t size = static_cast<uint32_t>(file.size());
    const Case cases[] = {
        {100000, 100100, 5000, 700},     // on past a short hint
        {100000, 100100, 100, 100},      // exactly to it
        {100000, 100001, 90000, 4096},   // past it, and on through later blocks
        {190000, 250000, 20000, 3000},   // a hint past the end of the file
        {190000, size, 20000, 3000},     // a hint right at the end
        {size - 10, size, 10, 10},       // the last bytes, exactly
        {150000, 149000, 3000, 1000},    // a hint behind the position changes nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.Seek) + " to " + std::to_string(c.Expect) + ", " + std::to_string(c.Read) +
                     " bytes in pieces of " + std::to_string(c.Piece));
        FileHandle h = NoFile;
        ASSERT_TRUE(FileOpenRead(path.c_str(), &h));
        uint8_t head[64];
        uint32_t got = 0;
        ASSERT_TRUE(FileRead(h, head, sizeof head, &got));
        ASSERT_TRUE(FileSeek(h, c.Seek));
        EXPECT_EQ(0u, FileHeldBytes(h));
        FileExpectEnd(h, c.Expect);
        std::vector<uint8_t> piece(c.Piece);
        uint32_t at = c.Seek;
        for (uint32_t done = 0; done < c.Read; done += c.Piece) {
            ASSERT_TRUE(FileRead(h, piece.data(), c.Piece, &got));
            const uint32_t want = std::min(c.Piece, size - at);
            ASSERT_EQ(want, got) << "at " << at;
            ASSERT_TRUE(std::equal(piece.begin(), piece.begin() + got, file.begin() + at)) << "at " << at;
            at += got;
            uint64_t position = 0;
            ASSERT_TRUE(FilePosition(h, &position));
            ASSERT_EQ(at, position);
            if (got < c.Piece) {
                EXPECT_TRUE(FileAtEnd(h));
                break;
            }
        }
        // One read more: the next bytes, or nothing and the end known.
        ASSERT_TRUE(FileRead(h, piece.data(), 1, &got));
        EXPECT_EQ(at < size ? 1u : 0u, got);
        if (got == 1) {
            EXPECT_EQ(file[at], piece[0]);
        }
        EXPECT_EQ(at == size, FileAtEnd(h));
        FileClose(h);
    }
}

}  // namespace
