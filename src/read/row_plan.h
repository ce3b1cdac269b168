// What one ReadTIFF call delivers, worked out by the read driver and consumed
// by row delivery.
#pragma once
#include <cstdint>

typedef uint32_t (*BitSourceFn)(uint32_t n);
typedef bool (*ByteSourceFn)(uint8_t* dst, uint32_t n);

struct RowPlan {
    uint8_t PixelBits;     // 1, 4, 8, 24 or 32
    int32_t OutWidth;      // pixels in each output row
    int32_t OutRows;       // rows this call delivers
    int32_t RowStride;     // bytes in each output row, a multiple of 4
    int32_t RequiredSize;  // OutRows * RowStride
    // Pixels of every file row before and after the delivered part; 32 bits
    // wide so that a window on a very wide image never stores past its width.
    uint32_t SkipLeft;
    uint32_t SkipRight;
    BitSourceFn BitSource;
    // The same stream in whole bytes, usable while *SourcePending is 0.
    ByteSourceFn ByteSource;
    const uint8_t* SourcePending;
    int32_t Reduction;
    uint8_t* Bits;
};

// RowStride and RequiredSize for outWidth x outRows pixels; false when either
// does not fit a signed 32-bit number (the image cannot be delivered).
bool PlanSizes(RowPlan& plan, uint64_t outWidth, uint64_t outRows);
