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
// - A tag given twice in the directory: libtiff keeps the first; this
//   library takes the last ColorMap and Predictor, and refuses other fields
//   given twice with different values.
// - TileOffsets or TileByteCounts in a file without tiles: libtiff takes
//   them for the strip tables; this library ignores them.
// Where only one side accepts a file there is nothing to compare; the known
// cases: LZW strips that do not begin with Clear (read here, refused by
// libtiff), codes after a full table without Clear (refused here, read on
// by libtiff), compressed strips, or one of several, whose byte count runs
// past the end of the file with their rows inside it (read here), kinds and
// sizes one side does not deliver, a BitsPerSample of three or four values
// without SamplesPerPixel (three or four samples here, one to libtiff), and
// byte counts libtiff works out itself where the file gives none, or gives
// uncompressed counts whose first two differ. Deflate files compare only
// where every strip is one whole zlib stream of exactly its rows' bytes:
// libtiff inflates a strip in one piece and on a damaged one may leave the
// bytes of the strip before; damaged streams are held against zlib by the
// inflater's own targets.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// "" when the two agree or there is nothing to compare; else the difference.
std::string RunDifferentialCase(const uint8_t* data, size_t size);
