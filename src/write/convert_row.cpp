// Palette and four-ink rows are copied as they stand; RGB rows swap each
// pixel's blue and red, straight into the strip's place (StripBytes: the
// output buffer itself for uncompressed strips). The strip is full when no
// further byte (palette) or pixel (RGB, four inks) fits below StripLimit: in
// normal mode that is the end of a strip's last row, in single-strip mode a
// piece of 8,192 bytes (8,190 for RGB) that may end inside a row.
#include "write/convert_row.h"

#include <cstring>

#include "core/module_state.h"
#include "pixels/red_blue_swap.h"
#include "tiff/tiff_codes.h"
#include "write/strip_output.h"
#include "write/writer_state.h"

namespace {


// Copies rows whose bytes go out unchanged; unit is the test step (1 byte
// for palette rows, 4 for a four-ink pixel).
void CopyRow(const uint8_t* row, uint32_t bytes, uint32_t unit) {
    WriterState& w = Writer;
    uint32_t limit = w.Layout.StripLimit;
    while (bytes > 0) {
        uint32_t room = (limit - w.BufferFill) / unit * unit;
        uint32_t n = bytes < room ? bytes : room;
        std::memcpy(w.StripBytes + w.BufferFill, row, n);
        w.BufferFill = static_cast<uint16_t>(w.BufferFill + n);
        row += n;
        bytes -= n;
        if (w.BufferFill + unit > limit) {
            WriteStrip();
            if (StatusCode != StatusOk) return;
        }
    }
}

void SwizzleRow(const uint8_t* row, uint32_t pixels) {
    WriterState& w = Writer;
    uint32_t limit = w.Layout.StripLimit;
    while (pixels > 0) {
        uint32_t room = (limit - w.BufferFill) / 3;
        uint32_t n = pixels < room ? pixels : room;
        SwapRedBlueRow(w.StripBytes + w.BufferFill, row, n);
        row += 3 * n;
        w.BufferFill = static_cast<uint16_t>(w.BufferFill + 3 * n);
        pixels -= n;
        if (w.BufferFill + 3u > limit) {
            WriteStrip();
            if (StatusCode != StatusOk) return;
        }
    }
}

}  // namespace

void ConvertRow(const uint8_t* row) {
    const ImageDescription& d = Writer.Description;
    if (d.Photometric == PhotometricPalette) {
        CopyRow(row, static_cast<uint32_t>(Writer.Layout.RowBytes), 1);
    } else if (d.Photometric == PhotometricRgb) {
        SwizzleRow(row, d.ImageWidth);
    } else {
        CopyRow(row, 4 * d.ImageWidth, 4);
    }
}
