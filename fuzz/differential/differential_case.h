// The differential fuzz case: a TIFF file read whole by this library and by
// libtiff (TIFFReadEncodedStrip for every strip, cut to the strip's rows,
// laid out as the bitmap layout says). Wherever both accept the file, the
// bitmaps, their shape and their colour tables must be the same.
//
// Intended differences, where the case compares nothing:
// - Predictor 2: this library delivers the pixels as stored (differenced)
//   and reports the predictor; libtiff undoes it.
// - Old-style LZW (a strip that begins 0x00 0x01...): libtiff reads such
//   strips as the bit-reversed codes of early writers; this library reads
//   every LZW strip as a TIFF 6.0 code stream.
// Where only one side accepts a file there is nothing to compare; the known
// cases: LZW strips that do not begin with Clear (read here, refused by
// libtiff), codes after a full table without Clear (refused here, read on
// by libtiff), kinds and sizes one side does not deliver, and byte counts
// libtiff estimates where the file gives none or gives implausible ones.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// "" when the two agree or there is nothing to compare; else the difference.
std::string RunDifferentialCase(const uint8_t* data, size_t size);
