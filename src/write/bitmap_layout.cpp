#include "write/bitmap_layout.h"

#include <cstdint>

#include "core/module_state.h"
#include "tiff/file_row.h"
#include "write/directory_output.h"
#include "write/writer_state.h"

namespace {

constexpr int64_t LargestBitmap = INT32_MAX;

}  // namespace

void MeasureBitmap(const BitmapHeader& header) {
    if (header.Width <= 0 || header.Height < 0) {
        Fail(StatusMalformed);
        return;
    }
    int64_t bits = static_cast<int64_t>(header.BitCount) * header.Width;
    int64_t rowBytes = static_cast<int64_t>(FileRowBytes(header.BitCount, static_cast<uint32_t>(header.Width)));
    int64_t rowStride = (bits + 31) / 32 * 4;
    int64_t rows = header.Height > 0 ? header.Height : 1;
    if (rowStride * rows > LargestBitmap) {
        Fail(StatusMalformed);
        return;
    }
    Writer.Layout.RowBytes = static_cast<int32_t>(rowBytes);
    Writer.Layout.RowStride = static_cast<int32_t>(rowStride);
    Writer.LongRows = rowBytes > RawStripSize ? 1 : 0;
}

bool SizeImageFits(const BitmapHeader& header) {
    if (header.SizeImage == 0) return true;
    if (header.Width <= 0 || header.Height < 0) return false;
    uint64_t stride = (static_cast<uint64_t>(header.BitCount) * static_cast<uint32_t>(header.Width) + 31) / 32 * 4;
    return stride * static_cast<uint32_t>(header.Height) == header.SizeImage;
}

void CheckStripBudget(const BitmapHeader& header, bool openAtEntry) {
    const ImageDescription& d = Writer.Description;
    uint64_t rows = static_cast<uint64_t>(header.Height) + (openAtEntry ? d.ImageLength : 0);
    // Strips have a row at least, so their count fits 32 bits too.
    if (rows > UINT32_MAX) Fail(StatusMalformed);
}

void CheckFileBudget(const BitmapHeader& header, bool openAtEntry) {
    const WriterState& w = Writer;
    const ImageDescription& d = w.Description;
    if (w.Encoder == nullptr || !w.Encoder->SizeKnownAhead) return;
    uint64_t rows = static_cast<uint64_t>(header.Height) + (openAtEntry ? d.ImageLength : 0);
    uint64_t strips = (rows + d.RowsPerStrip - 1) / d.RowsPerStrip;
    uint64_t dataEnd = openAtEntry ? w.FileEnd + w.BufferFill : HeaderSize;
    dataEnd += static_cast<uint64_t>(header.Height) * static_cast<uint32_t>(w.Layout.RowBytes);
    // A BigTIFF tail is at most twice the classic one, and its file holds
    // a copy of the first strip (one row or RawStrip at most) besides.
    uint64_t tail = 2 * TailBytes(static_cast<uint32_t>(strips)) + RawStripSize +
                    static_cast<uint32_t>(w.Layout.RowBytes);
    if (dataEnd + tail > LargestBigFileSize) Fail(StatusMalformed);
}

void PlanRows(const BitmapHeader& header) {
    BitmapLayout& layout = Writer.Layout;
    const ImageDescription& d = Writer.Description;
    layout.StripLimit = static_cast<uint16_t>(
        Writer.LongRows ? RawStripSize : d.RowsPerStrip * static_cast<uint32_t>(layout.RowBytes));
    uint32_t colours = d.ColorMapSize / 3;
    // Colour-table entries beyond 2^biBitCount have no place in the map.
    layout.PaletteCount = header.ClrUsed == 0 || header.ClrUsed > colours ? colours : header.ClrUsed;
    // The file takes the image's top row first: the last row in memory of a
    // bottom-up bitmap, the first of a top-down one.
    if (header.TopDown) {
        layout.NextRowOffset = 0;
        layout.RowStep = layout.RowStride;
    } else {
        layout.NextRowOffset = static_cast<int32_t>(static_cast<int64_t>(header.Height - 1) * layout.RowStride);
        layout.RowStep = -layout.RowStride;
    }
}
