// Fetching the values of one directory entry, in order: from the entry itself
// when they fit its value field (4 bytes, 8 in BigTIFF), else from successive
// file positions starting at the offset the field holds. Status 5 for a type
// that is not BYTE, SHORT or LONG (BigTIFF adds LONG8 and IFD8), 2 on a short
// read.
//
// A classic entry is 12 bytes: tag, type, a 4-byte count and a 4-byte value
// field. A BigTIFF entry is 20: tag, type, an 8-byte count and an 8-byte
// value field.
#pragma once
#include <cstdint>

#include "tiff/image_description.h"

uint32_t EntrySize();
// The entry's count, saturated to 32 bits: a BigTIFF count past them is
// refused as the largest classic count would be.
uint32_t EntryCount(const uint8_t* entry);
// Seeks the input file; false where the file layer cannot reach the offset.
bool SeekInput(uint64_t at);

uint64_t NextEntryValue(const uint8_t* entry);
// The same for the size fields (ImageWidth, ImageLength, RowsPerStrip and the
// strip and tile tables), which may also be signed (SSHORT, SLONG, and in
// BigTIFF SLONG8) as long as the value is not negative; status 5 if it is.
uint64_t NextSizeValue(const uint8_t* entry);
// For entries that are only recorded: false for a negative value, without a
// status. Its type must have passed EntryValuesReadable.
bool NextRecordedValue(const uint8_t* entry, bool sizeTag, uint64_t* value);
// What fetching every value of the entry would report, without reading them:
// status 5 for a type NextEntryValue refuses, 2 for values stored elsewhere
// that run past the end of the file. EntryValuesReadable reports it without
// setting it, sizeTag as for NextSizeValue.
void CheckEntryValues(const uint8_t* entry);
uint8_t EntryValuesReadable(const uint8_t* entry, bool sizeTag);
// A resolution entry's fraction: a RATIONAL, or two SHORTs or LONGs, as
// numerator and denominator; a single SHORT or LONG as that number over 1.
// Meaningless after a failure.
Rational FetchResolution(const uint8_t* entry);
