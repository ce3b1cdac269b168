#include "write/big_tiff.h"

#include "core/module_state.h"
#include "tiff/little_endian.h"
#include "write/big_directory.h"
#include "write/output_file.h"
#include "write/value_block.h"
#include "write/writer_state.h"

namespace {

// Strips lie in ascending order from DataStart on, so those under the
// BigTIFF header are the first few; every one of them starts below 16 and
// holds less than 2^32 bytes, so their bytes lie within 32-bit offsets.
void MoveStripsFromUnderHeader() {
    WriterState& w = Writer;
    // The copies go behind the header even where the data ends inside it.
    const uint8_t filler[BigHeaderSize] = {};
    if (w.FileEnd < BigHeaderSize) WriteOutput(filler, static_cast<uint32_t>(BigHeaderSize - w.FileEnd));
    for (uint32_t i = 0; i < w.Description.StripCount && StatusCode == StatusOk; i++) {
        StripEntry& strip = w.Strips[i];
        if (strip.FileOffset >= BigHeaderSize) return;
        uint64_t copyAt = w.FileEnd;
        if (AppendCopy(static_cast<uint32_t>(strip.FileOffset), strip.ByteCount)) strip.FileOffset = copyAt;
    }
}

void WriteBigHeader(uint64_t directoryOffset) {
    uint8_t header[BigHeaderSize] = {'I', 'I', 43, 0, 8, 0, 0, 0};
    StoreLe64(header + 8, directoryOffset);
    RewriteOutput(0, header, BigHeaderSize);
}

}  // namespace

void FinishBigTiff(const uint8_t* header) {
    WriterState& w = Writer;
    MoveStripsFromUnderHeader();
    if (StatusCode == StatusOk) FlushOutput();
    uint64_t valueStart = w.FileEnd;
    if (StatusCode == StatusOk) WriteBigValueBlock(header, w.Layout.PaletteCount);
    if (StatusCode == StatusOk) FlushOutput();
    // Everything before it is in the file: the writer's count is its position.
    uint64_t directoryOffset = w.FileEnd;
    if (StatusCode == StatusOk) WriteBigDirectory(valueStart);
    if (StatusCode == StatusOk) WriteBigHeader(directoryOffset);
}
