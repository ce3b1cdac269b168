// libtiff doing the reader's job: strips read with TIFFReadEncodedStrip and
// turned into the same bitmap layout, as a host using libtiff would do it.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "bitmap_layout.h"

// The part of the image to deliver: every Reduction-th row and column of the
// rectangle from (FirstColumn, FirstRow) to (LastColumn, LastRow), inclusive.
struct ReadArea {
    int32_t Reduction;
    int32_t FirstColumn, FirstRow, LastColumn, LastRow;  // LastColumn < 0: the whole image
};

ReadArea WholeImage(int32_t reduction);

// The inflater libtiff decodes Deflate strips and tiles with from now on.
// Debian's libtiff is built with libdeflate and takes it by default for
// whole strips; zlib is the yardstick the Deflate reads are judged by, so
// it is the bench's default, and libdeflate is measured beside it.
enum class PeerInflater { Zlib, Libdeflate };
void UsePeerInflater(PeerInflater inflater);

// Fills bits (of capacity bytes) and shape; false on any failure.
bool PeerReadBitmap(const std::string& path, const ReadArea& area, uint8_t* bits, size_t capacity,
                    BitmapShape* shape);

// Called after each band with the band's first image row and its rows.
using BandSink = std::function<void(int32_t firstRow, int32_t rows, const uint8_t* bits)>;

// Bands from the bottom up into a buffer of capacity bytes, each band a whole
// number of strips where a strip is smaller than a band. sink may be empty.
bool PeerReadBands(const std::string& path, uint8_t* bits, size_t capacity, const BandSink& sink);
