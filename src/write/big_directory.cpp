#include "write/big_directory.h"

#include "core/module_state.h"
#include "tiff/little_endian.h"
#include "tiff/tiff_codes.h"
#include "write/output_file.h"
#include "write/writer_state.h"

namespace {

// The entries in tag order, as in a classic directory; the value field is
// filled from its first byte and the rest left zero.
struct BigEntry {
    uint16_t Tag;
    uint16_t Type;
    uint64_t Count;
    uint8_t Value[8];
};

void WriteBigEntry(const BigEntry& e) {
    if (StatusCode != StatusOk) return;
    uint8_t entry[20];
    StoreLe16(entry, e.Tag);
    StoreLe16(entry + 2, e.Type);
    StoreLe64(entry + 4, e.Count);
    for (uint32_t i = 0; i < 8; i++) entry[12 + i] = e.Value[i];
    WriteOutput(entry, sizeof entry);
}

// One, three or four samples' bits: at most four SHORTs fill the field.
BigEntry BitsPerSampleEntry(const ImageDescription& d) {
    BigEntry e{TagBitsPerSample, TypeShort, d.SamplesPerPixel, {}};
    for (uint32_t i = 0; i < d.SamplesPerPixel && i < 4; i++) StoreLe16(e.Value + 2 * i, d.BitsPerSample[i]);
    return e;
}

BigEntry NumberEntry(uint16_t tag, uint16_t type, uint64_t count, uint64_t value) {
    BigEntry e{tag, type, count, {}};
    if (type == TypeShort) StoreLe16(e.Value, static_cast<uint32_t>(value));
    if (type == TypeLong) StoreLe32(e.Value, static_cast<uint32_t>(value));
    return e;
}

// The field holds one 8-byte number: a LONG8 value itself, or where in the
// value block values longer than the field lie.
BigEntry WideEntry(uint16_t tag, uint16_t type, uint64_t count, uint64_t offset) {
    BigEntry e{tag, type, count, {}};
    StoreLe64(e.Value, offset);
    return e;
}

BigEntry RationalEntry(uint16_t tag, const Rational& r) {
    BigEntry e{tag, TypeRational, 1, {}};
    StoreLe32(e.Value, r.Numerator);
    StoreLe32(e.Value + 4, r.Denominator);
    return e;
}

// The first ink's pair, as BYTEs when both fit a byte, else as SHORTs, as
// a classic directory holds it.
BigEntry DotRangeEntry(const DotRangePair& ink) {
    bool bytes = ink.Low <= 0xFF && ink.High <= 0xFF;
    BigEntry e{TagDotRange, bytes ? TypeByte : TypeShort, 2, {}};
    if (bytes) {
        e.Value[0] = static_cast<uint8_t>(ink.Low);
        e.Value[1] = static_cast<uint8_t>(ink.High);
    } else {
        StoreLe16(e.Value, ink.Low);
        StoreLe16(e.Value + 2, ink.High);
    }
    return e;
}

void WriteBigWord(uint64_t value) {
    if (StatusCode != StatusOk) return;
    uint8_t field[8];
    StoreLe64(field, value);
    WriteOutput(field, sizeof field);
}

}  // namespace

void WriteBigDirectory(uint64_t valueStart) {
    const WriterState& w = Writer;
    const ImageDescription& d = w.Description;
    bool oneStrip = d.StripCount == 1;
    // Where WriteBigValueBlock put its pieces: offsets, counts, colour map.
    uint64_t fieldBytes = oneStrip ? 0 : 8ull * d.StripCount;
    uint64_t offsetsAt = valueStart;
    uint64_t countsAt = valueStart + fieldBytes;
    uint64_t colorMapAt = countsAt + fieldBytes;
    bool lastEntry = d.Photometric == PhotometricPalette || d.Photometric == PhotometricSeparated;
    WriteBigWord(lastEntry ? 13 : 12);
    WriteBigEntry(NumberEntry(TagImageWidth, TypeLong, 1, d.ImageWidth));
    WriteBigEntry(NumberEntry(TagImageLength, TypeLong, 1, d.ImageLength));
    WriteBigEntry(BitsPerSampleEntry(d));
    WriteBigEntry(NumberEntry(TagCompression, TypeShort, 1, d.Compression));
    WriteBigEntry(NumberEntry(TagPhotometric, TypeShort, 1, d.Photometric));
    WriteBigEntry(WideEntry(TagStripOffsets, TypeLong8, d.StripCount, oneStrip ? w.Strips[0].FileOffset : offsetsAt));
    WriteBigEntry(NumberEntry(TagSamplesPerPixel, TypeShort, 1, d.SamplesPerPixel));
    WriteBigEntry(NumberEntry(TagRowsPerStrip, TypeLong, 1, d.RowsPerStrip));
    WriteBigEntry(WideEntry(TagStripByteCounts, TypeLong8, d.StripCount, oneStrip ? w.Strips[0].ByteCount : countsAt));
    WriteBigEntry(RationalEntry(TagXResolution, d.XResolution));
    WriteBigEntry(RationalEntry(TagYResolution, d.YResolution));
    WriteBigEntry(NumberEntry(TagResolutionUnit, TypeShort, 1, d.ResolutionUnit));
    if (d.Photometric == PhotometricPalette) WriteBigEntry(WideEntry(TagColorMap, TypeShort, d.ColorMapSize, colorMapAt));
    if (d.Photometric == PhotometricSeparated) WriteBigEntry(DotRangeEntry(d.DotRange[0]));
    WriteBigWord(0);
}
