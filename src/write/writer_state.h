// Everything the writer keeps between StoreTIFF calls, in one module-wide
// record that is zero at load: no file open, no image open, strip list empty.
// While a multi-part image is open the record carries it from call to call.
#pragma once
#include <cstdint>

#include "core/progress.h"
#include "platform/file.h"
#include "platform/file_path.h"
#include "tiff/image_description.h"
#include "tiff/lzw_codes.h"

constexpr uint32_t RawStripSize = 8192;
constexpr uint32_t OutBufferSize = 8192;
// Bytes leave the accumulator four at a time: up to three land past a full
// buffer before it is flushed.
constexpr uint32_t OutBufferSlack = 4;
constexpr uint32_t StripCountLimit = 0xFFFF;
constexpr uint32_t HeaderSize = 8;
// A classic TIFF file's offsets are 32-bit: no byte may lie beyond this.
constexpr uint64_t LargestFileSize = 0xFFFFFFFFu;

// One code of the string table: the last character of its string and the
// next code that extends the same parent string.
struct LzwNode {
    uint16_t NextSibling;
    uint8_t Suffix;
};

struct LzwEncoderRecord {
    uint8_t OutBits;      // pending bits, left-aligned, the rest zero
    uint8_t OutBitCount;  // 0 to 7
    uint8_t CodeWidth;
    uint16_t NextCode;
    uint16_t Prefix;      // the pending string's code; LzwNoCode: no stream open
    LzwNode Nodes[LzwTableSize];
    // The first child of a code from 258 up; its list starts empty when the
    // code is added.
    uint16_t FirstChild[LzwTableSize];
    // The first child of a one-character string whose Suffix / 4 is the
    // column: these strings gather most children, so they get 64 short
    // lists. Emptied when the table is cleared.
    uint16_t RootChild[256][64];
    // Bit c % 64 of a code's filter: one of its children may have a Suffix
    // of that value modulo 64 (a clear bit: none has). The filters of codes 0
    // to 255 are cleared with the table, a longer code's when it is added, so
    // no filter outlives its code.
    uint64_t ChildFilter[LzwTableSize];
    uint8_t OutBuffer[OutBufferSize + OutBufferSlack];
    uint16_t OutFill;
    uint32_t FullWrites;
};

struct StripCell {
    StripCell* Next;
    uint32_t FileOffset;
    uint32_t ByteCount;
};

// Sizes derived afresh in every call from that call's bitmap header.
struct BitmapLayout {
    int32_t RowBytes;       // bytes of one TIFF row
    int32_t RowStride;      // bytes of one bitmap row, a multiple of 4
    uint16_t StripLimit;    // RawStrip is handed on when it reaches this
    uint32_t PaletteCount;  // colour-table entries that go into the colour map
    int32_t NextRowOffset;  // from Bits, of the next bitmap row to convert
};

struct WriterState {
    FileHandle OutputFile;
    uint8_t OutputOpen;
    // The output goes to a new file beside the target (TempName) that takes
    // the target's place only once the image is complete.
    FilePath TargetName;
    FilePath TempName;
    uint64_t FileEnd;  // bytes in the output file so far
    ImageDescription Description;
    uint8_t RawStrip[RawStripSize];
    uint16_t BufferFill;
    uint8_t PartOpen;
    uint32_t DataStart;
    uint32_t BytesWritten;
    StripCell StripList;         // the first cell lives here
    StripCell* StripListTail;    // the empty cell the next strip fills
    uint8_t SingleStrip;
    ProgressCounters Progress;
    BitmapLayout Layout;
    LzwEncoderRecord LzwEncoder;
};

extern WriterState Writer;
// "II", 42 and the directory offset of the last finished image.
extern uint8_t HeaderTemplate[HeaderSize];

// The strip list: the only ways it changes.
void EmptyStripList();
// Fills the tail cell and appends a new empty one; status 3 when it cannot.
void RecordStrip(uint32_t fileOffset, uint32_t byteCount);
// Releases every allocated cell; the list is empty afterwards.
void ReleaseStripList();
