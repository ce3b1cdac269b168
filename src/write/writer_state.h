// Everything the writer keeps between StoreTIFF calls, in one module-wide
// record that is zero at load: no file open, no image open, strip list empty.
// While a multi-part image is open the record carries it from call to call.
#pragma once
#include <cstdint>

#include "core/progress.h"
#include "platform/file.h"
#include "platform/file_path.h"
#include "tiff/image_description.h"
#include "write/encoder_table.h"
#include "write/lzw_encoder.h"

constexpr uint32_t RawStripSize = 8192;
// Output bytes gather here and reach the file in writes of this size: many
// strips per system call, far fewer calls than one per strip.
constexpr uint32_t OutputBufferSize = 256 * 1024;
constexpr uint32_t HeaderSize = 8;
constexpr uint32_t BigHeaderSize = 16;
// A classic TIFF file's offsets are 32-bit: a file that would end past
// this is written as a BigTIFF file instead.
constexpr uint64_t LargestFileSize = 0xFFFFFFFFu;
// A BigTIFF file's offsets are 64-bit; the systems' file positions are
// signed, so no byte may lie beyond this.
constexpr uint64_t LargestBigFileSize = 0x7FFFFFFFFFFFFFFFu;

// Test seam: the largest file still written as a classic one. Test builds
// (VORTIFF_TEST_HOOKS) may lower it, so that small images take the BigTIFF
// path; elsewhere it is LargestFileSize.
#ifdef VORTIFF_TEST_HOOKS
extern uint64_t ClassicFileLimit;
#else
constexpr uint64_t ClassicFileLimit = LargestFileSize;
#endif

struct StripEntry {
    uint64_t FileOffset;
    uint32_t ByteCount;  // at most one row of 2^31 - 1 bytes, or one strip of RawStrip
};

// The first block of the strip list holds this many entries; each new block
// doubles it, so a list of n strips takes about log2(n / 256) + 1 blocks.
constexpr uint32_t FirstStripCapacity = 256;

// Sizes derived afresh in every call from that call's bitmap header.
struct BitmapLayout {
    int32_t RowBytes;       // bytes of one TIFF row
    int32_t RowStride;      // bytes of one bitmap row, a multiple of 4
    uint16_t StripLimit;    // RawStrip is handed on when it reaches this
    uint32_t PaletteCount;  // colour-table entries that go into the colour map
    int32_t NextRowOffset;  // from Bits, of the next bitmap row to convert
    int32_t RowStep;        // added to NextRowOffset after each row: -RowStride bottom-up
};

struct WriterState {
    FileHandle OutputFile;
    uint8_t OutputOpen;
    // The output goes to a new file beside the target that takes the
    // target's place only once the image is complete.
    StorePlace Place;
    uint64_t FileEnd;  // bytes in the output file so far, buffered ones included
    uint64_t WriteBackFrom;  // the first written byte whose write-back was not yet asked for
    uint32_t OutputFill;  // bytes in OutputBuffer not yet written
    ImageDescription Description;
    uint8_t RawStrip[RawStripSize];
    // Where the open strip's BufferFill bytes are gathered: RawStrip for an
    // encoder; for strips that go out as they stand, the free end of
    // OutputBuffer, so that rows are converted where they are written from.
    uint8_t* StripBytes;
    uint16_t BufferFill;
    uint8_t PartOpen;
    uint32_t DataStart;
    uint64_t BytesWritten;
    // The strips recorded so far (Description.StripCount of them) in one
    // heap block of StripCapacity entries; null before the first strip.
    StripEntry* Strips;
    uint32_t StripCapacity;
    // 1 when one TIFF row is longer than RawStrip: every row is a strip of
    // its own, gathered in pieces of RawStrip that continue one code stream,
    // and StripStart is BytesWritten where the open row's strip began.
    uint8_t LongRows;
    uint64_t StripStart;
    ProgressCounters Progress;
    BitmapLayout Layout;
    // The encoder of the image's compression, chosen with its description.
    const EncoderRow* Encoder;
    LzwEncoderRecord LzwEncoder;
    uint8_t OutputBuffer[OutputBufferSize];
};

extern WriterState Writer;
// "II", 42 and the directory offset of the last finished image.
extern uint8_t HeaderTemplate[HeaderSize];

// The strip list: the only ways it changes (StartImage empties it by
// setting StripCount).
// Appends a strip, growing the list's block when it is full; status 3 when
// it cannot.
void RecordStrip(uint64_t fileOffset, uint32_t byteCount);
// Releases the list's block; the list is empty afterwards.
void ReleaseStripList();
