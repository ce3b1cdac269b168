#include "peer_read.h"

#include <tiffio.h>

#include <algorithm>
#include <cstring>
#include <vector>

ReadArea WholeImage(int32_t reduction) { return ReadArea{reduction, 0, 0, -1, -1}; }

namespace {

struct OpenImage {
    TIFF* Tif;
    int32_t Width;
    int32_t Height;
    int32_t PixelBits;  // of the bitmap: 16-bit samples are delivered as 8
    int32_t RowsPerStrip;
    tmsize_t RowBytes;
    uint8_t* Strip;  // one decoded strip, or one row of tiles as its rows
    int32_t StripInBuffer;
    // Tiled files: the tile size, one decoded tile, and the columns the
    // read needs, whose tiles alone are decoded.
    int32_t TileWidth;
    uint8_t* Tile;
    int32_t FirstColumn, LastColumn;
    // 16-bit samples and separate planes: a plane's strips (3 when
    // separate), and the row in 8-bit samples side by side.
    uint16_t SampleBits;
    uint16_t Samples;
    bool Planes;
    uint32_t StripsPerPlane;
    uint8_t* PlaneStrip[3];
    int32_t PlaneStripInBuffer[3];
    std::vector<uint8_t> Row;
};

// A row of tiles takes the place of a strip: TileLength rows of the image's
// row size.
bool OpenTiles(OpenImage* im, uint32_t w, uint32_t h, int32_t pixelBits) {
    uint32_t tw = 0, tl = 0;
    TIFFGetField(im->Tif, TIFFTAG_TILEWIDTH, &tw);
    TIFFGetField(im->Tif, TIFFTAG_TILELENGTH, &tl);
    im->Width = static_cast<int32_t>(w);
    im->Height = static_cast<int32_t>(h);
    im->PixelBits = pixelBits;
    im->RowsPerStrip = static_cast<int32_t>(tl);
    im->TileWidth = static_cast<int32_t>(tw);
    im->RowBytes = TIFFScanlineSize(im->Tif);
    im->Strip = static_cast<uint8_t*>(_TIFFmalloc(im->RowBytes * static_cast<tmsize_t>(tl)));
    im->Tile = static_cast<uint8_t*>(_TIFFmalloc(TIFFTileSize(im->Tif)));
    im->StripInBuffer = -1;
    im->FirstColumn = 0;
    im->LastColumn = im->Width - 1;
    return im->Strip != nullptr && im->Tile != nullptr && tw % 8 == 0;
}

// The row of tiles that holds row y: each tile the read's columns need,
// decoded and its rows copied into place.
bool ReadTileRow(OpenImage* im, int32_t strip) {
    const uint32_t y0 = static_cast<uint32_t>(strip * im->RowsPerStrip);
    const tmsize_t tileRow = TIFFTileRowSize(im->Tif);
    for (int32_t x0 = im->FirstColumn - im->FirstColumn % im->TileWidth; x0 <= im->LastColumn; x0 += im->TileWidth) {
        if (TIFFReadEncodedTile(im->Tif, TIFFComputeTile(im->Tif, static_cast<uint32_t>(x0), y0, 0, 0), im->Tile, -1) < 0) {
            return false;
        }
        const tmsize_t from = static_cast<tmsize_t>(x0) * im->PixelBits / 8;
        const tmsize_t bytes = std::min(tileRow, im->RowBytes - from);
        for (int32_t j = 0; j < im->RowsPerStrip && static_cast<int32_t>(y0) + j < im->Height; j++) {
            std::copy_n(im->Tile + j * tileRow, bytes, im->Strip + j * im->RowBytes + from);
        }
    }
    return true;
}

PeerInflater ChosenInflater = PeerInflater::Zlib;

// The pseudo-tag takes effect for reading too: each strip is then inflated
// by the chosen library.
void ChooseInflater(TIFF* tif) {
    uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    if (compression != COMPRESSION_ADOBE_DEFLATE && compression != COMPRESSION_DEFLATE) return;
    TIFFSetField(tif, TIFFTAG_DEFLATE_SUBCODEC,
                 ChosenInflater == PeerInflater::Zlib ? DEFLATE_SUBCODEC_ZLIB : DEFLATE_SUBCODEC_LIBDEFLATE);
}

bool Open(const std::string& path, OpenImage* im) {
    im->Tif = TIFFOpen(path.c_str(), "r");
    if (im->Tif == nullptr) return false;
    ChooseInflater(im->Tif);
    uint32_t w = 0, h = 0, rps = 0;
    uint16_t bps = 1, spp = 1, planar = PLANARCONFIG_CONTIG;
    TIFFGetField(im->Tif, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(im->Tif, TIFFTAG_IMAGELENGTH, &h);
    TIFFGetFieldDefaulted(im->Tif, TIFFTAG_BITSPERSAMPLE, &bps);
    TIFFGetFieldDefaulted(im->Tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
    TIFFGetFieldDefaulted(im->Tif, TIFFTAG_ROWSPERSTRIP, &rps);
    if (TIFFIsTiled(im->Tif)) return OpenTiles(im, w, h, static_cast<int32_t>(bps * spp));
    TIFFGetFieldDefaulted(im->Tif, TIFFTAG_PLANARCONFIG, &planar);
    im->Width = static_cast<int32_t>(w);
    im->Height = static_cast<int32_t>(h);
    im->PixelBits = (bps == 16 ? 8 : bps) * spp;
    im->RowsPerStrip = static_cast<int32_t>(std::min(rps, h));
    im->RowBytes = TIFFScanlineSize(im->Tif);
    im->Strip = static_cast<uint8_t*>(_TIFFmalloc(TIFFStripSize(im->Tif)));
    im->StripInBuffer = -1;
    im->SampleBits = bps;
    im->Samples = spp;
    im->Planes = planar == PLANARCONFIG_SEPARATE && spp == 3;
    im->StripsPerPlane = TIFFNumberOfStrips(im->Tif) / (im->Planes ? 3 : 1);
    for (int p = 0; p < 3; p++) {
        im->PlaneStrip[p] = im->Planes ? static_cast<uint8_t*>(_TIFFmalloc(TIFFStripSize(im->Tif))) : nullptr;
        im->PlaneStripInBuffer[p] = -1;
        if (im->Planes && im->PlaneStrip[p] == nullptr) return false;
    }
    im->Row.resize(static_cast<size_t>(im->Width) * spp);
    return im->Strip != nullptr;
}

void Close(OpenImage* im) {
    if (im->Strip) _TIFFfree(im->Strip);
    if (im->Tile) _TIFFfree(im->Tile);
    for (uint8_t* strip : im->PlaneStrip) {
        if (strip) _TIFFfree(strip);
    }
    if (im->Tif) TIFFClose(im->Tif);
}

// Separate planes: each plane's strip decoded, the row's samples interleaved.
const uint8_t* PlaneRow(OpenImage* im, int32_t y) {
    const int32_t strip = y / im->RowsPerStrip;
    const size_t at = static_cast<size_t>(y % im->RowsPerStrip) * static_cast<size_t>(im->RowBytes);
    for (uint32_t p = 0; p < 3; p++) {
        if (im->PlaneStripInBuffer[p] != strip) {
            uint32_t k = p * im->StripsPerPlane + static_cast<uint32_t>(strip);
            if (TIFFReadEncodedStrip(im->Tif, k, im->PlaneStrip[p], -1) < 0) return nullptr;
            im->PlaneStripInBuffer[p] = strip;
        }
    }
    const uint8_t* r = im->PlaneStrip[0] + at;
    const uint8_t* g = im->PlaneStrip[1] + at;
    const uint8_t* b = im->PlaneStrip[2] + at;
    uint8_t* out = im->Row.data();
    for (int32_t x = 0; x < im->Width; x++, out += 3) {
        out[0] = r[x];
        out[1] = g[x];
        out[2] = b[x];
    }
    return im->Row.data();
}

// 16-bit samples (in the machine's order, as libtiff gives them) to the
// nearest 8-bit value.
const uint8_t* NarrowRow(OpenImage* im, const uint8_t* wide) {
    const size_t n = im->Row.size();
    for (size_t i = 0; i < n; i++) {
        uint16_t v;
        std::memcpy(&v, wide + 2 * i, 2);
        im->Row[i] = static_cast<uint8_t>((v + 128u) / 257u);
    }
    return im->Row.data();
}

// The decoded file row y, reading its strip unless it is the one at hand.
const uint8_t* FileRow(OpenImage* im, int32_t y) {
    if (im->Planes) return PlaneRow(im, y);
    int32_t strip = y / im->RowsPerStrip;
    if (strip != im->StripInBuffer) {
        if (im->Tile != nullptr) {
            if (!ReadTileRow(im, strip)) return nullptr;
        } else if (TIFFReadEncodedStrip(im->Tif, static_cast<uint32_t>(strip), im->Strip, -1) < 0) {
            return nullptr;
        }
        im->StripInBuffer = strip;
    }
    const uint8_t* row = im->Strip + static_cast<size_t>(y % im->RowsPerStrip) * static_cast<size_t>(im->RowBytes);
    return im->SampleBits == 16 ? NarrowRow(im, row) : row;
}

bool DeliverArea(OpenImage* im, const ReadArea& a, uint8_t* bits, size_t capacity, BitmapShape* shape) {
    int32_t lastColumn = a.LastColumn < 0 ? im->Width - 1 : std::min(a.LastColumn, im->Width - 1);
    int32_t lastRow = a.LastRow < 0 ? im->Height - 1 : std::min(a.LastRow, im->Height - 1);
    int32_t outWidth = (lastColumn - a.FirstColumn) / a.Reduction + 1;
    int32_t outRows = (lastRow - a.FirstRow) / a.Reduction + 1;
    *shape = MakeShape(outWidth, outRows, im->PixelBits);
    if (shape->Bytes > capacity) return false;
    im->FirstColumn = a.FirstColumn;
    im->LastColumn = lastColumn;
    for (int32_t i = 0; i < outRows; i++) {
        const uint8_t* row = FileRow(im, a.FirstRow + i * a.Reduction);
        if (row == nullptr) return false;
        uint8_t* out = bits + static_cast<size_t>(outRows - 1 - i) * static_cast<size_t>(shape->Stride);
        FileRowToBitmap(row, out, *shape, a.FirstColumn, a.Reduction);
    }
    return true;
}

// Rows per band as the reader plans a bottom-up band read.
int32_t BandRowsFor(const OpenImage& im, int32_t stride, size_t capacity) {
    int32_t rows = static_cast<int32_t>(capacity / static_cast<size_t>(stride));
    if (im.RowsPerStrip < rows) rows -= rows % im.RowsPerStrip;
    return rows;
}

bool DeliverBand(OpenImage* im, const BitmapShape& shape, int32_t top, int32_t rows, uint8_t* bits) {
    for (int32_t i = 0; i < rows; i++) {
        const uint8_t* row = FileRow(im, top + i);
        if (row == nullptr) return false;
        FileRowToBitmap(row, bits + static_cast<size_t>(rows - 1 - i) * static_cast<size_t>(shape.Stride), shape, 0, 1);
    }
    return true;
}

}  // namespace

void UsePeerInflater(PeerInflater inflater) { ChosenInflater = inflater; }

bool PeerReadBitmap(const std::string& path, const ReadArea& area, uint8_t* bits, size_t capacity,
                    BitmapShape* shape) {
    OpenImage im{};
    bool ok = Open(path, &im) && DeliverArea(&im, area, bits, capacity, shape);
    Close(&im);
    return ok;
}

bool PeerReadBands(const std::string& path, uint8_t* bits, size_t capacity, const BandSink& sink) {
    OpenImage im{};
    bool ok = Open(path, &im);
    BitmapShape shape = ok ? MakeShape(im.Width, im.Height, im.PixelBits) : BitmapShape{};
    int32_t bandRows = ok ? BandRowsFor(im, shape.Stride, capacity) : 0;
    ok = ok && bandRows > 0;
    int32_t rest = ok ? im.Height % bandRows : 0;
    int32_t top = im.Height - (rest == 0 ? bandRows : rest);
    for (int32_t rows = im.Height - top; ok && rows > 0; rows = std::min(bandRows, top), top -= rows) {
        ok = DeliverBand(&im, shape, top, rows, bits);
        if (ok && sink) sink(top, rows, bits);
        if (top == 0) break;
    }
    Close(&im);
    return ok;
}
