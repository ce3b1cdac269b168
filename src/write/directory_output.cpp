#include "write/directory_output.h"

#include "core/module_state.h"
#include "tiff/little_endian.h"
#include "tiff/tiff_codes.h"
#include "write/output_file.h"
#include "write/writer_state.h"

namespace {


// Where WriteValueBlock put each piece: the same order, the same conditions.
struct ValueOffsets {
    uint32_t BitsPerSample;
    uint32_t StripOffsets;
    uint32_t StripByteCounts;
    uint32_t XResolution;
    uint32_t YResolution;
    uint32_t ColorMap;
};

ValueOffsets LocateValues(uint32_t p) {
    const ImageDescription& d = Writer.Description;
    ValueOffsets at;
    at.BitsPerSample = p;
    if (d.SamplesPerPixel >= 3) p += 2u * d.SamplesPerPixel;
    at.StripOffsets = p;
    if (d.StripCount != 1) p += 4u * d.StripCount;
    at.StripByteCounts = p;
    if (d.StripCount != 1) p += 4u * d.StripCount;
    at.XResolution = p;
    at.YResolution = p + 8;
    at.ColorMap = p + 16;
    return at;
}

void WriteEntry(uint16_t tag, uint16_t type, uint32_t count, uint32_t valueField) {
    if (StatusCode != StatusOk) return;
    uint8_t entry[12];
    StoreLe16(entry, tag);
    StoreLe16(entry + 2, type);
    StoreLe32(entry + 4, count);
    StoreLe32(entry + 8, valueField);
    WriteOutput(entry, sizeof entry);
}

void WriteWord(uint32_t bytes, uint32_t value) {
    if (StatusCode != StatusOk) return;
    uint8_t field[4];
    StoreLe32(field, value);
    WriteOutput(field, bytes);
}

// The first ink's pair, in the entry itself: as BYTEs when both fit a byte,
// else as SHORTs, so that it reads back as given.
void WriteDotRange(const DotRangePair& ink) {
    if (ink.Low <= 0xFF && ink.High <= 0xFF) {
        WriteEntry(TagDotRange, TypeByte, 2, ink.Low | (static_cast<uint32_t>(ink.High) << 8));
    } else {
        WriteEntry(TagDotRange, TypeShort, 2, ink.Low | (static_cast<uint32_t>(ink.High) << 16));
    }
}

// The last entry: the colour map of a palette image or the first ink's dot
// range of a four-ink image.
void WriteLastEntry(const ValueOffsets& at) {
    const ImageDescription& d = Writer.Description;
    if (d.Photometric == PhotometricPalette) WriteEntry(TagColorMap, TypeShort, d.ColorMapSize, at.ColorMap);
    if (d.Photometric == PhotometricSeparated) WriteDotRange(d.DotRange[0]);
}

}  // namespace

void WriteDirectory(uint32_t valueStart) {
    const ImageDescription& d = Writer.Description;
    const ValueOffsets at = LocateValues(valueStart);
    bool oneStrip = d.StripCount == 1;
    bool lastEntry = d.Photometric == PhotometricPalette || d.Photometric == PhotometricSeparated;
    WriteWord(2, lastEntry ? 13 : 12);
    WriteEntry(TagImageWidth, TypeLong, 1, d.ImageWidth);
    WriteEntry(TagImageLength, TypeLong, 1, d.ImageLength);
    WriteEntry(TagBitsPerSample, TypeShort, d.SamplesPerPixel,
               d.SamplesPerPixel == 1 ? d.BitsPerSample[0] : at.BitsPerSample);
    WriteEntry(TagCompression, TypeShort, 1, d.Compression);
    WriteEntry(TagPhotometric, TypeShort, 1, d.Photometric);
    WriteEntry(TagStripOffsets, TypeLong, d.StripCount,
               oneStrip ? static_cast<uint32_t>(Writer.Strips[0].FileOffset) : at.StripOffsets);
    WriteEntry(TagSamplesPerPixel, TypeShort, 1, d.SamplesPerPixel);
    WriteEntry(TagRowsPerStrip, TypeLong, 1, d.RowsPerStrip);
    WriteEntry(TagStripByteCounts, TypeLong, d.StripCount, oneStrip ? Writer.Strips[0].ByteCount : at.StripByteCounts);
    WriteEntry(TagXResolution, TypeRational, 1, at.XResolution);
    WriteEntry(TagYResolution, TypeRational, 1, at.YResolution);
    WriteEntry(TagResolutionUnit, TypeShort, 1, d.ResolutionUnit);
    WriteLastEntry(at);
    WriteWord(4, 0);
}

uint64_t TailBytes(uint32_t stripCount) {
    const ImageDescription& d = Writer.Description;
    bool palette = d.Photometric == PhotometricPalette;
    bool lastEntry = palette || d.Photometric == PhotometricSeparated;
    uint64_t values = (d.SamplesPerPixel >= 3 ? 2u * d.SamplesPerPixel : 0) + (stripCount != 1 ? 8ull * stripCount : 0) + 16;
    if (palette) values += 2u * d.ColorMapSize;
    return values + 2 + 12 * (lastEntry ? 13u : 12u) + 4;
}
