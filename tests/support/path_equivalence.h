// For tests that hold one read path against another over the same file: the
// pixel-layout tags of a depth and strips whose last one runs past the
// file's end; the reads themselves (ReadInBands among them) are read_call's.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "read_call.h"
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
