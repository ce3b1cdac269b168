// Memory use must not grow with the image but for its strip tables. A four-ink bitmap whose rows are
// longer than 8,192 bytes (a strip per row, written in pieces and read back in
// pieces) is stored in parts and read back in bands at two sizes, 64 MiB and
// 1 GiB; the host's part and band buffers are the same for both. The peak
// resident size of the larger run may exceed the smaller one's only by a
// small fixed bound and a few bytes per strip. Linux only: the peak comes from /proc/self/status.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/faults.h"
#include "temp_dir.h"
#include "vortiff.h"

namespace {

constexpr int32_t Width = 2049;               // 8,196 bytes a row: a strip per row, in pieces
constexpr int32_t Stride = Width * 4;
constexpr int32_t ChunkRows = 256;            // rows of each part and of each band
constexpr int64_t AllowedGrowth = 4 << 20;    // bytes, besides the strip tables
// The strip tables do grow with the strips: the writer's list takes 16 bytes
// a strip, twice over while its block doubles (and while a sanitizer holds
// freed blocks back), the reader's tables 8.
constexpr int64_t StripTableBytes = 2 * 16 + 8;

// Peak resident set in bytes (VmHWM), or -1 where the system does not say.
int64_t PeakResident() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) return std::stoll(line.substr(6)) * 1024;
    }
    return -1;
}

// Starts a new peak at the present resident size; false where that is not possible.
bool ResetPeak() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    return static_cast<bool>(clear);
}

// Row y of the image: its index spread over the row, so that a row out of
// place or a byte lost shows.
void FillRow(uint8_t* row, int32_t y) {
    for (int32_t i = 0; i < Stride; i += 4) {
        uint32_t v = static_cast<uint32_t>(y) * 2654435761u + static_cast<uint32_t>(i);
        std::memcpy(row + i, &v, 4);
    }
}

struct Buffers {
    std::vector<uint8_t> Header = std::vector<uint8_t>(40, 0);
    std::vector<uint8_t> Rows = std::vector<uint8_t>(static_cast<size_t>(ChunkRows) * Stride);
    std::vector<uint8_t> Expected = std::vector<uint8_t>(Stride);
};

void SetHeader(Buffers& b, int32_t rows) {
    VortiffBitmapInfoHeader h{40, Width, rows, 1, 32, 0, 0, 0, 0, 0, 0};
    std::memcpy(b.Header.data(), &h, sizeof h);
}

// Stores `rows` rows in parts of ChunkRows rows, uncompressed.
void Store(Buffers& b, const std::string& path, int32_t rows) {
    for (int32_t first = 0; first < rows; first += ChunkRows) {
        int32_t n = rows - first < ChunkRows ? rows - first : ChunkRows;
        // Bottom-up: the part's first row is its last in memory.
        for (int32_t i = 0; i < n; i++) FillRow(b.Rows.data() + static_cast<size_t>(n - 1 - i) * Stride, first + i);
        SetHeader(b, n);
        uint32_t mode = first + n < rows ? 100 : 0;
        uint32_t r = StoreTIFF(path.c_str(), mode, TIFFExtraInfo{}, b.Header.data(), b.Rows.data(), nullptr);
        ASSERT_EQ(mode == 100 ? 100u : 0u, r) << "part at row " << first;
    }
}

// Reads the image back from the top in bands of ChunkRows rows and checks every row.
void ReadBack(Buffers& b, const std::string& path, int32_t rows) {
    uint32_t mode = ModeTopDown;
    for (int32_t first = 0; first < rows; first += ChunkRows) {
        int32_t size = ChunkRows * Stride;
        TIFFExtraInfo extra{};
        uint32_t r = ReadTIFF(path.c_str(), mode, 1, &size, &extra, b.Header.data(), b.Rows.data(), nullptr);
        int32_t n = rows - first < ChunkRows ? rows - first : ChunkRows;
        ASSERT_EQ(first + n < rows ? 100u : 0u, r) << "band at row " << first;
        for (int32_t i = 0; i < n; i++) {
            FillRow(b.Expected.data(), first + i);
            const uint8_t* got = b.Rows.data() + static_cast<size_t>(n - 1 - i) * Stride;
            ASSERT_EQ(0, std::memcmp(got, b.Expected.data(), Stride)) << "row " << first + i;
        }
        mode = ModeNextBand;
    }
}

// The peak resident size while an image of `bytes` bytes is stored and read back.
int64_t PeakOfRoundTrip(Buffers& b, int64_t bytes) {
    int32_t rows = static_cast<int32_t>(bytes / Stride);
    std::string path = TempPath("bounded-memory.tif");
    if (!ResetPeak()) return -1;
    Store(b, path, rows);
    if (!testing::Test::HasFatalFailure()) ReadBack(b, path, rows);
    int64_t peak = PeakResident();
    std::remove(path.c_str());
    return peak;
}

TEST(BoundedMemory, PeakResidentSizeDoesNotGrowWithTheImage) {
    if (PeakResident() < 0 || !ResetPeak()) GTEST_SKIP() << "no peak resident size to read on this system";
    Buffers b;
    // A first run touches every buffer, so that both measured runs start warm.
    PeakOfRoundTrip(b, 4 << 20);
    int64_t small = PeakOfRoundTrip(b, 64ll << 20);
    ASSERT_FALSE(HasFatalFailure());
    int64_t large = PeakOfRoundTrip(b, 1024ll << 20);
    ASSERT_FALSE(HasFatalFailure());
    RecordProperty("PeakAt64MiB", std::to_string(small));
    RecordProperty("PeakAt1GiB", std::to_string(large));
    int64_t moreStrips = ((1024ll << 20) - (64ll << 20)) / Stride;
    EXPECT_LE(large - small, AllowedGrowth + moreStrips * StripTableBytes)
        << "peak " << small << " bytes at 64 MiB, " << large << " at 1 GiB";
    EXPECT_EQ(0, OpenFileCount());
    EXPECT_EQ(0, LiveBlockCount());
}

}  // namespace
