// What one ReadTIFF call delivers, worked out by the read driver and consumed
// by row delivery.
#pragma once
#include <cstdint>

#include "read/decoder_table.h"


// The shape of the rows of one call, worked out once its plan is complete
// and used by every delivery path.
struct RowGeometry {
    uint32_t FileWidth;     // pixels in each file row
    uint64_t FileRowBits;   // bits of those pixels
    uint64_t FileRowBytes;  // bytes of a file row: its bits up to a whole byte
    // Bytes of a row as the file stores it, where the sample stage
    // (read/sample_stage.h) delivers rows of FileRowBytes from it.
    uint64_t StoredRowBytes;
    uint32_t FileTailBits;  // bits of the last byte of a file row that pixels fill; 0: all
    // Pixels of each file row between SkipLeft and SkipRight (those that the
    // column counter passes over).
    uint32_t Inside;
    uint32_t OutTailBits;   // bits of the last 32-bit word of an output row that pixels fill; 0: all
};

struct RowPlan {
    uint8_t PixelBits;     // 1, 4, 8, 24 or 32
    // Sizes are 64-bit so that nothing wraps for an image whose bitmap passes
    // 2 GiB; only what a call delivers must fit the host's 32-bit buffer size.
    uint32_t OutWidth;     // pixels in each output row
    int64_t OutRows;       // rows this call delivers
    int64_t RowStride;     // bytes in each output row, a multiple of 4
    int64_t RequiredSize;  // OutRows * RowStride
    // Pixels of every file row before and after the delivered part; 32 bits
    // wide so that a window on a very wide image never stores past its width.
    uint32_t SkipLeft;
    uint32_t SkipRight;
    BitSourceFn BitSource;
    // The same stream in whole bytes, usable while *SourcePending is 0.
    ByteSourceFn ByteSource;
    const uint8_t* SourcePending;
    // Null, or true when the current file row already lies decoded and
    // finished at row (placed there by a strip worker): it is then only
    // passed over in the source.
    bool (*RowPlaced)(const uint8_t* row);
    int32_t Reduction;
    uint8_t* Bits;
    RowGeometry Geometry;
};

// The largest row, band, window or bitmap one call can deliver: the host's
// buffer size is a signed 32-bit number.
constexpr int64_t LargestDelivery = INT32_MAX;

// OutWidth, OutRows, RowStride and RequiredSize for outWidth x outRows pixels
// (outWidth at most 2^32 - 1). False when one row alone passes
// LargestDelivery: no buffer can take it.
bool PlanSizes(RowPlan& plan, uint32_t outWidth, int64_t outRows);
// Geometry for file rows of fileWidth pixels, from the plan's depth, skips and
// output width.
void PlanGeometry(RowPlan& plan, uint32_t fileWidth);
