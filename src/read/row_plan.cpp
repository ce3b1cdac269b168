#include "read/row_plan.h"

bool PlanSizes(RowPlan& plan, uint64_t outWidth, uint64_t outRows) {
    uint64_t stride = (plan.PixelBits * outWidth + 31) / 32 * 4;
    uint64_t required = stride * outRows;
    if (outWidth > INT32_MAX || outRows > INT32_MAX || stride > INT32_MAX || required > INT32_MAX) return false;
    plan.OutWidth = static_cast<int32_t>(outWidth);
    plan.OutRows = static_cast<int32_t>(outRows);
    plan.RowStride = static_cast<int32_t>(stride);
    plan.RequiredSize = static_cast<int32_t>(required);
    return true;
}
