#include "large_store_report.h"

#include <tiffio.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "peak_memory.h"
#include "vortiff.h"

namespace {

constexpr int32_t Width = 40000, Length = 41667;
constexpr int32_t Stride = Width * 3;
constexpr int32_t PartRows = (64 << 20) / Stride;
constexpr uint64_t FileBytes = static_cast<uint64_t>(Stride) * Length;

// The pixel bytes of bitmap row r counted from the bottom of a part: each
// part's rows are the same, so the file's row y is part row y % PartRows
// from the top.
uint8_t PartByte(int32_t topRow, int32_t x) { return static_cast<uint8_t>(x * 7 + topRow * 13); }

std::vector<uint8_t> HostHeader(int32_t rows) {
    std::vector<uint8_t> h(1064, 0);
    const int32_t fields[] = {40, Width, rows};
    std::memcpy(h.data(), fields, sizeof fields);
    h[12] = 1;
    h[14] = 24;
    return h;
}

void FillPart(std::vector<uint8_t>& bits) {
    bits.resize(static_cast<size_t>(Stride) * PartRows);
    for (int32_t r = 0; r < PartRows; r++) {
        uint8_t* row = bits.data() + static_cast<size_t>(Stride) * (PartRows - 1 - r);
        for (int32_t x = 0; x < Stride; x++) row[x] = PartByte(r, x);
    }
}

bool StoreLarge(const std::string& path, const std::vector<uint8_t>& bits, int32_t length) {
    for (int32_t done = 0; done < length;) {
        int32_t rows = length - done < PartRows ? length - done : PartRows;
        bool last = done + rows == length;
        std::vector<uint8_t> header = HostHeader(rows);
        // The part's top rows: the last rows of the buffer, bottom-up.
        const uint8_t* part = bits.data() + static_cast<size_t>(Stride) * (PartRows - rows);
        uint32_t status = StoreTIFF(path.c_str(), last ? 0 : 100, TIFFExtraInfo{}, header.data(), part, nullptr);
        if (status != (last ? 0u : 100u)) return false;
        done += rows;
    }
    return true;
}

// The TIFF row y: red, green, blue from the bitmap's blue, green, red.
bool StripHoldsRow(TIFF* tif, uint32_t y, std::vector<uint8_t>& strip) {
    if (TIFFReadEncodedStrip(tif, y, strip.data(), -1) != Stride) return false;
    int32_t r = static_cast<int32_t>(y % PartRows);
    for (int32_t x = 0; x < Width; x++) {
        for (int32_t k = 0; k < 3; k++) {
            if (strip[3 * x + k] != PartByte(r, 3 * x + 2 - k)) return false;
        }
    }
    return true;
}

bool LibtiffAgrees(const std::string& path) {
    TIFF* tif = TIFFOpen(path.c_str(), "rc");
    if (tif == nullptr) return false;
    std::vector<uint8_t> strip(static_cast<size_t>(TIFFStripSize(tif)));
    bool ok = TIFFIsBigTIFF(tif) && TIFFNumberOfStrips(tif) == static_cast<uint32_t>(Length) &&
              strip.size() == static_cast<size_t>(Stride);
    for (uint32_t y : {0u, static_cast<uint32_t>(Length / 2), static_cast<uint32_t>(Length - 1)}) {
        ok = ok && StripHoldsRow(tif, y, strip);
    }
    TIFFClose(tif);
    return ok;
}

}  // namespace

void ReportLargeStore(const std::string& folder) {
    std::error_code error;
    std::filesystem::space_info space = std::filesystem::space(folder, error);
    if (error || space.available < 11ull * 1000 * 1000 * 1000) {
        std::printf("\nLarge store: skipped, it needs 11 GB free in %s\n", folder.c_str());
        return;
    }
    const std::string path = folder + "/large-store.tif";
    std::vector<uint8_t> bits;
    MemoryJob job;
    job.Prepare = [&] {
        FillPart(bits);
        return StoreLarge(path, bits, 16);
    };
    job.Run = [&] { return StoreLarge(path, bits, Length); };
    PeakGrowth growth = MeasurePeakGrowth(job);
    std::remove(path.c_str());
    FillPart(bits);
    auto start = std::chrono::steady_clock::now();
    bool ok = StoreLarge(path, bits, Length);
    std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
    bool checked = ok && LibtiffAgrees(path);
    std::remove(path.c_str());
    std::printf("\nLarge store: %d x %d RGB (%.1f GB file, BigTIFF), uncompressed, in parts of 64 MiB: %s\n", Width,
                Length, FileBytes / 1e9, checked ? "libtiff reads it" : "FAILED");
    std::printf("  time %.2f s (%.0f MB/s, synced to the disk); added by the store: heap %ld bytes, resident %ld KiB\n",
                spent.count(), FileBytes / 1e6 / spent.count(), growth.HeapBytes, growth.ResidentKiB);
}
