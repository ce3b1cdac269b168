#include "read/row_plan.h"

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
