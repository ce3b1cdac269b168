// Fetching the values of one directory entry, in order: from the entry itself
// when they fit its 4-byte value field, else from successive file positions
// starting at the offset the field holds. Status 5 for a type that is not
// BYTE, SHORT or LONG (RATIONAL or LONG for resolutions), 2 on a short read.
#pragma once
#include <cstdint>

#include "tiff/image_description.h"

uint32_t NextEntryValue(const uint8_t* entry);
// What fetching every value of the entry would report, without reading them:
// status 5 for a type NextEntryValue refuses, 2 for values stored elsewhere
// that run past the end of the file.
void CheckEntryValues(const uint8_t* entry);
// A resolution entry's fraction: a RATIONAL, or two LONGs, as numerator and
// denominator; a single LONG (which stands in the entry) as that number over
// 1. Meaningless after a failure.
Rational FetchResolution(const uint8_t* entry);
