// The sizes every call derives from its bitmap header, each computed and
// checked here once so that no later 32-bit arithmetic can overflow.
#pragma once

#include "write/bitmap_header.h"

// Whether biSizeImage is 0 or the true size of the rows (RowStride times the
// row count): hosts fill it in, and nothing else in it can be stored.
bool SizeImageFits(const BitmapHeader& header);
// RowBytes, RowStride and LongRows; status 5 when the bitmap's rows do not
// fit 2^31 - 1 bytes or its height is negative (INT32_MIN, the one height
// that no top-down count gives).
void MeasureBitmap(const BitmapHeader& header);
// Status 5 when the image, with this call's rows added, would have more
// than 2^32 - 1 rows.
void CheckStripBudget(const BitmapHeader& header, bool openAtEntry);
// Status 5 when an uncompressed image, with this call's rows added, would
// make a file larger than even BigTIFF's offsets reach on the systems;
// known before any row of the call is written. LZW data is checked as it
// goes out (WriteOutput).
void CheckFileBudget(const BitmapHeader& header, bool openAtEntry);
// StripLimit, PaletteCount, NextRowOffset and RowStep for this call's rows.
void PlanRows(const BitmapHeader& header);
