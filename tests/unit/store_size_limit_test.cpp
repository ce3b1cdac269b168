// A file ends before the largest position the systems' files take (2^63 - 1;
// past 4 GiB it is a BigTIFF file). The writer's own count of the bytes in
// its file is set just below that (a sparse count: nothing that large is
// written), and a further part that would cross it must be refused with
// status 5 (an image that cannot be stored): an uncompressed part before
// any of its rows is converted, an LZW part when its data would cross. The
// target keeps its old bytes and its folder nothing new. So must a part that
// would take the image past 2^32 - 1 rows, before any of its rows.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/faults.h"
#include "store_bitmap.h"
#include "temp_dir.h"
#include "vortiff.h"
#include "write/writer_state.h"

namespace {

uint32_t RowsSeen = 0;
uint8_t VORTIFF_CALL CountRows(float fraction) {
    if (fraction < 1.0f) RowsSeen++;
    return 1;
}

struct LimitCase {
    const char* Name;
    uint32_t Mode;        // of both parts: 0 uncompressed, 1 LZW
    uint64_t Room;        // bytes left below the limit after the first part
    uint32_t Want;        // status of the second part
    uint32_t MaxRows;     // of the second part's rows converted at most
};

}  // namespace

TEST(StoreSizeLimit, APartThatWouldPassTheLargestFileIsRefusedAndLeavesNothing) {
    // The second part: 64 rows of 5,000 bytes (320,000 bytes), and the
    // value block, directory and copied first strip after them (the
    // uncompressed check allows twice the classic tail, a row and a strip).
    const LimitCase cases[] = {
        {"uncompressed, rows would cross", 0, 100000, 5, 0},
        {"uncompressed, only the directory would cross", 0, 320000 + 20, 5, 0},
        {"uncompressed, fits", 0, 400000, 0, 64},
        {"LZW, data would cross", 1, 20000, 5, 63},
        {"LZW, fits", 1, 4000000, 0, 64},
    };
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::string folder = TempPath("size-limit");
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        std::string path = folder + "/big.tif";
        const std::vector<uint8_t> old = {1, 2, 3, 4};
        WriteWholeFile(path, old);
        StoreBitmap first = MakeStoreBitmap(8, 5000, 2, 31);
        StoreBitmap second = MakeStoreBitmap(8, 5000, 64, 32);
        ASSERT_EQ(100u, StoreTIFF(path.c_str(), c.Mode + 100, TIFFExtraInfo{}, first.Header.data(), first.Bits.data(), nullptr));
        Writer.FileEnd = LargestBigFileSize - c.Room;
        RowsSeen = 0;
        uint32_t status = StoreTIFF(path.c_str(), c.Mode, TIFFExtraInfo{}, second.Header.data(), second.Bits.data(), CountRows);
        EXPECT_EQ(c.Want, status);
        EXPECT_LE(RowsSeen, c.MaxRows) << "rows converted before the refusal";
        if (c.Want != 0) {
            EXPECT_TRUE(ReadWholeFile(path) == old);
            EXPECT_EQ(1, std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()));
        }
        EXPECT_EQ(0, OpenFileCount());
        EXPECT_EQ(0, LiveBlockCount());
    }
}

TEST(StoreSizeLimit, APartThatWouldPassFourGigaRowsIsRefusedBeforeItsRows) {
    std::string folder = TempPath("row-limit");
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    std::string path = folder + "/tall.tif";
    StoreBitmap first = MakeStoreBitmap(8, 40, 2, 33);
    StoreBitmap second = MakeStoreBitmap(8, 40, 3, 34);
    ASSERT_EQ(100u, StoreTIFF(path.c_str(), 100, TIFFExtraInfo{}, first.Header.data(), first.Bits.data(), nullptr));
    Writer.Description.ImageLength = UINT32_MAX - 2;
    RowsSeen = 0;
    EXPECT_EQ(5u, StoreTIFF(path.c_str(), 0, TIFFExtraInfo{}, second.Header.data(), second.Bits.data(), CountRows));
    EXPECT_EQ(0u, RowsSeen);
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_TRUE(std::filesystem::is_empty(folder));
    EXPECT_EQ(0, OpenFileCount());
    EXPECT_EQ(0, LiveBlockCount());
}
