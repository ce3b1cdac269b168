#include "read/row_plan.h"

#include "tiff/file_row.h"

bool PlanSizes(RowPlan& plan, uint32_t outWidth, int64_t outRows) {
    int64_t stride = static_cast<int64_t>((static_cast<uint64_t>(plan.PixelBits) * outWidth + 31) / 32 * 4);
    plan.OutWidth = outWidth;
    plan.OutRows = outRows;
    plan.RowStride = stride;
    if (stride > LargestDelivery) {
        plan.RequiredSize = 0;
        return false;
    }
    // At most 2^31 x 2^32 bytes: no wrap in 64 bits.
    plan.RequiredSize = stride * outRows;
    return true;
}

void PlanGeometry(RowPlan& plan, uint32_t fileWidth) {
    RowGeometry& g = plan.Geometry;
    g.FileWidth = fileWidth;
    g.FileRowBits = static_cast<uint64_t>(plan.PixelBits) * fileWidth;
    g.FileRowBytes = FileRowBytes(plan.PixelBits, fileWidth);
    g.StoredRowBytes = g.FileRowBytes;
    g.FileTailBits = static_cast<uint32_t>(g.FileRowBits % 8);
    uint64_t skipped = static_cast<uint64_t>(plan.SkipLeft) + plan.SkipRight;
    g.Inside = skipped < fileWidth ? fileWidth - static_cast<uint32_t>(skipped) : 0;
    g.OutTailBits = static_cast<uint32_t>((static_cast<uint64_t>(plan.PixelBits) * plan.OutWidth) % 32);
}
