// StoreTIFF's refusals, close requests and progress: the status of each
// failure, and whether a file is left, created or deleted as the state table
// says.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <vector>

#include "api_binding.h"
#include "store_bitmap.h"
#include "temp_dir.h"
#include "tiff_vocabulary.h"

namespace {

std::vector<float> Seen;
uint32_t StopAfter = 0xFFFFFFFF;  // calls answered "go on" before a 0

uint8_t VORTIFF_CALL Record(float fraction) {
    Seen.push_back(fraction);
    return Seen.size() <= StopAfter ? 1 : 0;
}

uint32_t Store(const std::string& path, uint32_t mode, const StoreBitmap& b, ProgressCallback progress = nullptr) {
    TIFFExtraInfo extra{};
    return Api().Store(path.c_str(), mode, extra, b.Header.data(), b.Bits.data(), progress);
}

uint32_t CloseStore() {
    TIFFExtraInfo extra{};
    return Api().Store(nullptr, 0, extra, nullptr, nullptr, nullptr);
}

// A plain store right after shows the writer is idle and works.
void ExpectWriterIdle() {
    std::string path = TempPath("status-after.tif");
    StoreBitmap b = MakeStoreBitmap(8, 4, 4, 99);
    EXPECT_EQ(0u, Store(path, 0, b));
    EXPECT_EQ(4u, FindEntry(ReadWholeFile(path), 257).Value);
}

struct Refusal {
    const char* Name;
    std::function<void(StoreBitmap&)> Edit;
    uint32_t Mode;
    uint32_t Want;
};

}  // namespace

TEST(StoreStatus, NewImageRefusalsCreateNoFile) {
    const Refusal cases[] = {
        {"planes 2", [](StoreBitmap& b) { SetField16(b, FieldPlanes, 2); }, 0, 5},
        {"compression 3", [](StoreBitmap& b) { SetField32(b, FieldCompression, 3); }, 0, 5},
        {"image size one byte over", [](StoreBitmap& b) { SetField32(b, FieldSizeImage, uint32_t(b.Bits.size() + 1)); },
         1, 5},
        {"16 bits", [](StoreBitmap& b) { SetField16(b, FieldBitCount, 16); }, 0, 5},
        {"width 0", [](StoreBitmap& b) { SetField32(b, FieldWidth, 0); }, 0, 5},
        {"height 0", [](StoreBitmap& b) { SetField32(b, FieldHeight, 0); }, 0, 5},
        {"height -2^31", [](StoreBitmap& b) { SetField32(b, FieldHeight, 0x80000000u); }, 0, 5},
        {"negative width", [](StoreBitmap& b) { SetField32(b, FieldWidth, uint32_t(-4)); }, 1, 5},
        {"rows beyond 2^31 bytes", [](StoreBitmap& b) { SetField32(b, FieldWidth, 1u << 28); }, 0, 5},
        {"65,536 strips",
         [](StoreBitmap& b) {
             SetField32(b, FieldWidth, 8192);
             SetField32(b, FieldHeight, 65536);
         },
         1, 5},
        {"mode 2", [](StoreBitmap&) {}, 2, 16},
        {"mode 255", [](StoreBitmap&) {}, 255, 16},
        {"mode 2 with 16 bits", [](StoreBitmap& b) { SetField16(b, FieldBitCount, 16); }, 2, 16},
        {"mode 102 with width 0", [](StoreBitmap& b) { SetField32(b, FieldWidth, 0); }, 102, 16},
        {"planes 0 with mode 2", [](StoreBitmap& b) { SetField16(b, FieldPlanes, 0); }, 2, 5},
        {"header of 0 bytes", [](StoreBitmap& b) { SetField32(b, FieldSize, 0); }, 0, 5},
        {"header of 12 bytes", [](StoreBitmap& b) { SetField32(b, FieldSize, 12); }, 0, 5},
        {"header of 41 bytes", [](StoreBitmap& b) { SetField32(b, FieldSize, 41); }, 1, 5},
        {"header of 64 bytes", [](StoreBitmap& b) { SetField32(b, FieldSize, 64); }, 0, 5},
        {"header of 2^32 - 1 bytes", [](StoreBitmap& b) { SetField32(b, FieldSize, 0xFFFFFFFF); }, 0, 5},
    };
    for (const Refusal& c : cases) {
        std::string path = TempPath("status-new.tif");
        StoreBitmap b = MakeStoreBitmap(32, 4, 4, 1);
        c.Edit(b);
        EXPECT_EQ(c.Want, Store(path, c.Mode, b)) << c.Name;
        EXPECT_FALSE(FileExists(path)) << c.Name;
    }
    ExpectWriterIdle();
}

TEST(StoreStatus, RefusedNewImageLeavesExistingFileUntouched) {
    std::string path = TempPath("status-existing.tif");
    WriteWholeFile(path, {1, 2, 3});
    StoreBitmap b = MakeStoreBitmap(8, 4, 4, 2);
    EXPECT_EQ(16u, Store(path, 7, b));
    EXPECT_EQ((std::vector<uint8_t>{1, 2, 3}), ReadWholeFile(path));
}

TEST(StoreStatus, UncreatableFileIsStatus10) {
    StoreBitmap b = MakeStoreBitmap(8, 4, 4, 3);
    EXPECT_EQ(10u, Store(TempPath("no-such-folder/x.tif"), 0, b));
    EXPECT_EQ(10u, Store(TempPath("no-such-folder/x.tif"), 100, b));
    ExpectWriterIdle();
}

TEST(StoreStatus, FailedFurtherPartDeletesTheImage) {
    const Refusal cases[] = {
        {"one pixel wider", [](StoreBitmap& b) { SetField32(b, FieldWidth, 5); }, 0, 15},
        {"16 bits", [](StoreBitmap& b) { SetField16(b, FieldBitCount, 16); }, 100, 15},
        {"24 bits for 32", [](StoreBitmap& b) { SetField16(b, FieldBitCount, 24); }, 0, 15},
        {"8 bits for 32", [](StoreBitmap& b) { SetField16(b, FieldBitCount, 8); }, 0, 15},
        {"other x resolution", [](StoreBitmap& b) { SetField32(b, FieldXPelsPerMeter, 2836); }, 0, 15},
        {"other y resolution", [](StoreBitmap& b) { SetField32(b, FieldYPelsPerMeter, 1); }, 100, 15},
        {"other compression", [](StoreBitmap&) {}, 1, 16},
        {"mode 2", [](StoreBitmap&) {}, 2, 16},
        {"wider and other compression", [](StoreBitmap& b) { SetField32(b, FieldWidth, 5); }, 101, 16},
        {"planes 2", [](StoreBitmap& b) { SetField16(b, FieldPlanes, 2); }, 0, 5},
        {"height -2^31", [](StoreBitmap& b) { SetField32(b, FieldHeight, 0x80000000u); }, 0, 5},
        {"header of 64 bytes", [](StoreBitmap& b) { SetField32(b, FieldSize, 64); }, 0, 5},
        {"negative x resolution for 2835", [](StoreBitmap& b) { SetField32(b, FieldXPelsPerMeter, uint32_t(-1)); }, 0, 15},
    };
    for (const Refusal& c : cases) {
        std::string path = TempPath("status-part.tif");
        StoreBitmap first = MakeStoreBitmap(32, 4, 4, 4);
        ASSERT_EQ(100u, Store(path, 100, first)) << c.Name;
        StoreBitmap part = MakeStoreBitmap(32, 4, 4, 5);
        c.Edit(part);
        EXPECT_EQ(c.Want, Store(path, c.Mode, part)) << c.Name;
        EXPECT_FALSE(FileExists(path)) << c.Name;
        ExpectWriterIdle();
    }
}

// A first dot range that the reader refuses (a 0 % dot at or above a 100 %
// dot beyond a byte) is not stored; any other pair is.
TEST(StoreStatus, DotRangeTheReaderRefusesIsNotStored) {
    struct Case {
        uint16_t Low, High;
        uint32_t Want;
    } cases[] = {{300, 300, 5}, {65535, 256, 5}, {0, 65535, 0}, {300, 200, 0}, {255, 255, 0}, {0, 0, 0}};
    for (const Case& c : cases) {
        std::string path = TempPath("status-dot-range.tif");
        StoreBitmap b = MakeStoreBitmap(32, 4, 4, 11);
        TIFFExtraInfo extra = ExtraWithDotRange(c.Low, c.High);
        EXPECT_EQ(c.Want, Api().Store(path.c_str(), 1, extra, b.Header.data(), b.Bits.data(), nullptr))
            << c.Low << "-" << c.High;
        EXPECT_EQ(c.Want == 0, FileExists(path)) << c.Low << "-" << c.High;
        std::remove(path.c_str());
    }
    ExpectWriterIdle();
}

// Negative resolutions mean nothing: they are stored as 0, and further parts
// with any negative value (or 0) match them.
TEST(StoreStatus, NegativeResolutionIsStoredAsUnknown) {
    std::string path = TempPath("status-negative-resolution.tif");
    StoreBitmap first = MakeStoreBitmap(8, 4, 4, 12);
    SetField32(first, FieldXPelsPerMeter, uint32_t(-2835));
    SetField32(first, FieldYPelsPerMeter, uint32_t(INT32_MIN));
    ASSERT_EQ(100u, Store(path, 100, first));
    StoreBitmap part = MakeStoreBitmap(8, 4, 4, 13);
    SetField32(part, FieldXPelsPerMeter, uint32_t(-1));
    SetField32(part, FieldYPelsPerMeter, 0);
    ASSERT_EQ(0u, Store(path, 0, part));
    std::vector<uint8_t> file = ReadWholeFile(path);
    for (uint16_t tag : {TagXResolution, TagYResolution}) {
        FileEntry e = FindEntry(file, tag);
        ASSERT_TRUE(e.Found) << tag;
        EXPECT_EQ(0u, FileLong(file, e.Value)) << "numerator of " << tag;
        EXPECT_EQ(100u, FileLong(file, e.Value + 4)) << "denominator of " << tag;
    }
}

TEST(StoreStatus, ThirtyTwoBitPartForRgbImageIsRefused) {
    std::string path = TempPath("status-rgb-part.tif");
    StoreBitmap first = MakeStoreBitmap(24, 4, 4, 6);
    ASSERT_EQ(100u, Store(path, 101, first));
    StoreBitmap part = MakeStoreBitmap(32, 4, 4, 7);
    EXPECT_EQ(15u, Store(path, 1, part));
    EXPECT_FALSE(FileExists(path));
}

TEST(StoreStatus, CloseRequestAbandonsOpenImageOnly) {
    EXPECT_EQ(0u, CloseStore());
    std::string path = TempPath("status-close.tif");
    StoreBitmap b = MakeStoreBitmap(8, 4, 4, 10);
    ASSERT_EQ(100u, Store(path, 101, b));
    EXPECT_EQ(0u, CloseStore());
    EXPECT_FALSE(FileExists(path));
    EXPECT_EQ(0u, CloseStore());
    // The next call starts a new image: 16 bits would be a mismatch for an open one.
    StoreBitmap other = MakeStoreBitmap(16, 4, 4, 11);
    EXPECT_EQ(5u, Store(path, 0, other));
    ExpectWriterIdle();
}

TEST(StoreStatus, ProgressSeesShareDoneBeforeEachRowThenOne) {
    Seen.clear();
    StopAfter = 0xFFFFFFFF;
    StoreBitmap b = MakeStoreBitmap(24, 3, 4, 12);
    EXPECT_EQ(0u, Store(TempPath("status-progress.tif"), 1, b, Record));
    EXPECT_EQ((std::vector<float>{0.0f, 0.25f, 0.5f, 0.75f, 1.0f}), Seen);
}

TEST(StoreStatus, ProgressCountsEachPartOnItsOwn) {
    Seen.clear();
    StopAfter = 0xFFFFFFFF;
    std::string path = TempPath("status-progress-parts.tif");
    StoreBitmap b = MakeStoreBitmap(8, 3, 2, 13);
    EXPECT_EQ(100u, Store(path, 100, b, Record));
    EXPECT_EQ(0u, Store(path, 0, b, Record));
    EXPECT_EQ((std::vector<float>{0.0f, 0.5f, 1.0f, 0.0f, 0.5f, 1.0f}), Seen);
}

TEST(StoreStatus, CancelStopsAfterThatRowAndDeletesTheFile) {
    struct Case {
        uint32_t StopAfter;
        uint32_t FirstMode;
    } cases[] = {{0, 0}, {2, 1}, {0, 100}, {5, 101}};  // 5: the first part's four rows and 1.0 go on
    for (const Case& c : cases) {
        Seen.clear();
        StopAfter = c.StopAfter;
        std::string path = TempPath("status-cancel.tif");
        StoreBitmap b = MakeStoreBitmap(8, 3, 4, 14);
        uint32_t status = Store(path, c.FirstMode, b, Record);
        if (c.FirstMode >= 100 && status == 100) status = Store(path, c.FirstMode - 100, b, Record);
        EXPECT_EQ(30u, status) << c.StopAfter;
        EXPECT_FALSE(FileExists(path)) << c.StopAfter;
        // The refusing answer is the last call: no 1.0 follows it.
        EXPECT_EQ(c.StopAfter + 1, Seen.size()) << c.StopAfter;
    }
    StopAfter = 0xFFFFFFFF;
    ExpectWriterIdle();
}
