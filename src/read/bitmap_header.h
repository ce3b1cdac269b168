// The BITMAPINFOHEADER and colour table that a read writes at Header.
#pragma once
#include <cstdint>

#include "read/row_plan.h"

// Pixels per metre from a resolution per inch or per centimetre; results
// beyond the int32 range saturate.
int32_t PelsPerMeter(uint8_t unit, const struct Rational& resolution);
void WriteBitmapHeader(uint8_t* header, const RowPlan& plan);
void WriteColorTable(uint8_t* header);
