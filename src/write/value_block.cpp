#include "write/value_block.h"

#include "core/module_state.h"
#include "tiff/little_endian.h"
#include "tiff/tiff_codes.h"
#include "write/bitmap_header.h"
#include "write/output_file.h"
#include "write/writer_state.h"

namespace {


void WriteBitsPerSample() {
    const ImageDescription& d = Writer.Description;
    uint32_t samples = d.SamplesPerPixel == 4 ? 4 : 3;
    if (d.SamplesPerPixel < 3) return;
    uint8_t values[8];
    for (uint32_t i = 0; i < samples; i++) StoreLe16(values + 2 * i, d.BitsPerSample[i]);
    WriteOutput(values, 2 * samples);
}

// One field of every strip entry, width bytes each (4 classic, 8 BigTIFF),
// gathered in RawStrip (free once the last strip has left it) and written a
// buffer at a time.
void WriteStripField(bool offsets, uint32_t width) {
    uint8_t* scratch = Writer.RawStrip;
    uint32_t fill = 0;
    const StripEntry* strips = Writer.Strips;
    uint32_t count = Writer.Description.StripCount;
    for (uint32_t i = 0; i < count; i++) {
        uint64_t value = offsets ? strips[i].FileOffset : strips[i].ByteCount;
        // A classic file's offsets all lie below 4 GiB.
        if (width == 4) StoreLe32(scratch + fill, static_cast<uint32_t>(value));
        if (width == 8) StoreLe64(scratch + fill, value);
        fill += width;
        if (fill == RawStripSize) {
            if (!WriteOutput(scratch, fill)) return;
            fill = 0;
        }
    }
    if (fill != 0) WriteOutput(scratch, fill);
}

void WriteRational(const Rational& r) {
    uint8_t value[8];
    StoreLe32(value, r.Numerator);
    StoreLe32(value + 4, r.Denominator);
    WriteOutput(value, sizeof value);
}

// All reds, then all greens, then all blues, each 8-bit component in the
// high byte; entries past paletteCount are 0.
void WriteColorMap(const uint8_t* header, uint32_t paletteCount) {
    uint32_t colours = Writer.Description.ColorMapSize / 3;
    const uint8_t* table = ColorTableOf(header);
    uint8_t* map = Writer.RawStrip;
    const uint32_t componentOfQuad[3] = {2, 1, 0};
    for (uint32_t run = 0; run < 3; run++) {
        uint8_t* out = map + 2 * colours * run;
        for (uint32_t i = 0; i < colours; i++) {
            uint8_t component = i < paletteCount ? table[4 * i + componentOfQuad[run]] : 0;
            StoreLe16(out + 2 * i, static_cast<uint32_t>(component) << 8);
        }
    }
    WriteOutput(map, 2 * Writer.Description.ColorMapSize);
}

}  // namespace

void WriteValueBlock(const uint8_t* header, uint32_t paletteCount) {
    const ImageDescription& d = Writer.Description;
    if (StatusCode == StatusOk) WriteBitsPerSample();
    if (StatusCode == StatusOk && d.StripCount != 1) WriteStripField(true, 4);
    if (StatusCode == StatusOk && d.StripCount != 1) WriteStripField(false, 4);
    if (StatusCode == StatusOk) WriteRational(d.XResolution);
    if (StatusCode == StatusOk) WriteRational(d.YResolution);
    if (StatusCode == StatusOk && d.Photometric == PhotometricPalette) WriteColorMap(header, paletteCount);
}

void WriteBigValueBlock(const uint8_t* header, uint32_t paletteCount) {
    const ImageDescription& d = Writer.Description;
    if (StatusCode == StatusOk && d.StripCount != 1) WriteStripField(true, 8);
    if (StatusCode == StatusOk && d.StripCount != 1) WriteStripField(false, 8);
    if (StatusCode == StatusOk && d.Photometric == PhotometricPalette) WriteColorMap(header, paletteCount);
}
