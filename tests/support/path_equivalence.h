// For tests that hold one read path against another over the same file: the
// pixel-layout tags of a depth, strips whose last one runs past the file's
// end, and a read taken whole or band after band into buffers prefilled
// with 0xEE, so that bytes a read leaves alone compare too. Header-only: it
// calls ReadTIFF, which each test binary links its own way.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tiff_builder.h"
#include "vortiff.h"

// Palette (a zero colour map) for 1 to 8 bits, RGB for 24, separated for 32.
inline void TagPixelLayout(TiffBuilder& b, uint32_t pixelBits) {
    if (pixelBits <= 8) {
        b.Tag(TagBitsPerSample, TypeShort, {pixelBits}).Tag(TagPhotometric, TypeShort, {PhotometricPalette});
        b.Tag(TagColorMap, TypeShort, std::vector<uint32_t>(3u << pixelBits, 0));
    } else if (pixelBits == 24) {
        b.Tag(TagBitsPerSample, TypeShort, {8, 8, 8}).Tag(TagPhotometric, TypeShort, {PhotometricRgb});
    } else {
        b.Tag(TagBitsPerSample, TypeShort, {8, 8, 8, 8}).Tag(TagPhotometric, TypeShort, {PhotometricSeparated});
    }
}

// The strips in order, the last one claiming a MiB more than the file holds.
inline void StripsPastTheEnd(TiffBuilder& b, const std::vector<std::vector<uint8_t>>& strips) {
    std::vector<uint32_t> offsets, counts;
    for (const auto& s : strips) {
        offsets.push_back(b.AddData(s));
        counts.push_back(static_cast<uint32_t>(s.size()));
    }
    counts.back() += 1u << 20;
    b.Tag(TagStripOffsets, TypeLong, offsets).Tag(TagStripByteCounts, TypeLong, counts);
}

struct BandedRead {
    uint32_t Status;
    std::vector<uint8_t> Bits;  // every band's buffer, one after another
};

inline BandedRead ReadInBands(const std::string& path, uint32_t mode, int32_t reduction, int32_t size) {
    BandedRead out;
    out.Bits.assign(static_cast<size_t>(size), 0xEE);
    std::vector<uint8_t> header(1064);
    TIFFExtraInfo extra{};
    int32_t bufferSize = size;
    out.Status = ReadTIFF(path.c_str(), mode, reduction, &bufferSize, &extra, header.data(), out.Bits.data(), nullptr);
    for (int band = 0; band < 1000 && out.Status == StatusMoreToCome; band++) {
        std::vector<uint8_t> more(static_cast<size_t>(size), 0xEE);
        out.Status = ReadTIFF("", ModeNextBand, 1, &bufferSize, &extra, header.data(), more.data(), nullptr);
        out.Bits.insert(out.Bits.end(), more.begin(), more.end());
    }
    return out;
}
