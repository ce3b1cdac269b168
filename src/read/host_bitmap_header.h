// The BITMAPINFOHEADER and colour table that a read writes at the host's Header
// (the writer's write/bitmap_header.h parses the one a store is given).
#pragma once
#include <cstdint>

#include "read/row_plan.h"

// Pixels per metre from an unsigned resolution per inch (rounded, halves to
// even) or per centimetre (truncated); results beyond INT32_MAX saturate.
// 0 without a unit or without a resolution.
int32_t PelsPerMeter(uint8_t unit, const struct Rational& resolution);
void WriteBitmapHeader(uint8_t* header, const RowPlan& plan);
void WriteColorTable(uint8_t* header);
