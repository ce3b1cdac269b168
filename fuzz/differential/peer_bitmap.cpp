#include "peer_bitmap.h"

#include <tiffio.h>
#include <zlib.h>

#include <cstring>

#include "../../tests/support/bitmap_stride.h"

namespace {

struct Shape {
    uint32_t Width = 0, Height = 0;
    uint16_t Bits = 1, Samples = 1, Photometric = 0, Compression = 1, Planar = 1, Predictor = 1, Format = 1;
};

bool ReadShape(TIFF* t, Shape* s) {
    if (TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &s->Width) != 1 || TIFFGetField(t, TIFFTAG_IMAGELENGTH, &s->Height) != 1 ||
        TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &s->Photometric) != 1) {
        return false;
    }
    TIFFGetFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &s->Bits);
    TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &s->Samples);
    TIFFGetFieldDefaulted(t, TIFFTAG_COMPRESSION, &s->Compression);
    TIFFGetFieldDefaulted(t, TIFFTAG_PLANARCONFIG, &s->Planar);
    TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLEFORMAT, &s->Format);
    // Only the codecs that know the predictor hold the field.
    if (TIFFGetField(t, TIFFTAG_PREDICTOR, &s->Predictor) != 1) s->Predictor = 1;
    return true;
}

uint32_t ColourSamples(const Shape& s) {
    return s.Photometric == PHOTOMETRIC_RGB ? 3 : s.Photometric == PHOTOMETRIC_SEPARATED ? 4 : 1;
}

// The kinds read before greyscale, 16-bit samples, extra samples and planes.
bool FirstKind(const Shape& s) {
    switch (s.Photometric) {
        case 0:
        case 1: return s.Bits == 1 && s.Samples == 1;
        case 2: return s.Bits == 8 && s.Samples == 3 && s.Planar == 1;
        case 3: return s.Samples == 1 && (s.Bits == 1 || s.Bits == 4 || s.Bits == 8);
        case 5: return s.Bits == 8 && s.Samples == 4 && s.Planar == 1;
        default: return false;
    }
}

// The bitmap depth of the kinds this library delivers; 0 for any other.
uint32_t BitCountOf(const Shape& s) {
    if (FirstKind(s)) {
        return s.Photometric <= PHOTOMETRIC_MINISBLACK ? 1
               : s.Photometric == PHOTOMETRIC_PALETTE  ? s.Bits
               : s.Photometric == PHOTOMETRIC_RGB      ? 24
                                                       : 32;
    }
    if (s.Format != 1 || s.Samples < ColourSamples(s)) return 0;
    const bool extras = s.Samples > ColourSamples(s);
    const bool wide = s.Bits == 8 || s.Bits == 16;
    if ((extras || (s.Planar == 2 && s.Samples > 1)) && !wide) return 0;
    switch (s.Photometric) {
        case 0:
        case 1: return s.Bits == 2 || s.Bits == 4 ? 4 : wide ? 8 : 0;
        case 2: return wide ? 24 : 0;
        case 3: return s.Bits == 2 && s.Samples == 1 ? 4 : 0;
        case 5: return wide ? 32 : 0;
        default: return 0;
    }
}

// Whether the first directory holds a tag twice (libtiff keeps the first,
// this library the last ColorMap and Predictor, or refuses unequal values),
// tables of both layouts (libtiff takes TileOffsets and TileByteCounts for
// the strip tables of a file without tiles, and strip tables for the tile
// tables of a tiled one, where this library reads a file with any tile
// field as tiled and uses its tile tables alone), or several BitsPerSample
// values without SamplesPerPixel. *differenced: whether the directory asks
// for any Predictor but 1.
bool HasTagsReadOtherwise(const std::vector<uint8_t>& file, bool tiled, bool* differenced) {
    if (file.size() < 16) return false;
    bool little = file[0] == 'I';
    auto word = [&](uint64_t at) -> uint32_t {
        return little ? file[at] | file[at + 1] << 8 : file[at] << 8 | file[at + 1];
    };
    auto number = [&](uint64_t at, uint32_t bytes) {
        uint64_t v = 0;
        for (uint32_t i = 0; i < bytes; i++) v |= static_cast<uint64_t>(file[at + i]) << 8 * (little ? i : bytes - 1 - i);
        return v;
    };
    // BigTIFF: an 8-byte IFD offset and entry count, 20-byte entries.
    const bool big = word(2) == 43;
    const uint64_t ifd = big ? number(8, 8) : number(4, 4);
    const uint32_t countSize = big ? 8 : 2, entrySize = big ? 20 : 12;
    if (ifd > file.size() || file.size() - ifd < countSize) return false;
    uint64_t count = number(ifd, countSize);
    std::vector<bool> seen(65536, false);
    uint64_t bitsCount = 0;
    for (uint64_t i = 0; i < count && ifd + countSize + entrySize * i + 2 <= file.size(); i++) {
        const uint64_t entry = ifd + countSize + entrySize * i;
        uint32_t tag = word(entry);
        // libtiff hides the Predictor of a codec that does not carry it.
        if (tag == TIFFTAG_PREDICTOR && entry + entrySize <= file.size() && word(entry + (big ? 12 : 8)) != 1)
            *differenced = true;
        const bool otherLayout = tiled ? tag == TIFFTAG_STRIPOFFSETS || tag == TIFFTAG_STRIPBYTECOUNTS
                                       : tag == TIFFTAG_TILEOFFSETS || tag == TIFFTAG_TILEBYTECOUNTS;
        if (seen[tag] || otherLayout) return true;
        seen[tag] = true;
        if (tag == TIFFTAG_BITSPERSAMPLE && entry + 4 + (big ? 8 : 4) <= file.size()) bitsCount = number(entry + 4, big ? 8 : 4);
    }
    // No SamplesPerPixel: this library counts the samples by BitsPerSample's
    // values, libtiff takes one.
    return !seen[TIFFTAG_SAMPLESPERPIXEL] && bitsCount > 1;
}

// Whether strips of both LZW bit orders are in the file: libtiff picks the
// order by the first strip it decodes, this library strip by strip.
bool MixedLzwStyles(TIFF* t, const std::vector<uint8_t>& file) {
    bool old = false, current = false;
    for (uint32_t s = 0; s < TIFFNumberOfStrips(t); s++) {
        uint64_t at = TIFFGetStrileOffset(t, s);
        bool isOld = at + 1 < file.size() && file[at] == 0 && (file[at + 1] & 1) != 0;
        old = old || isOld;
        current = current || !isOld;
    }
    return old && current;
}

// The grey ramp of the greyscale kinds past bilevel: entry i of the stored
// values' 2^N is i x 255 / (2^N - 1), reversed for WhiteIsZero; 16-bit
// samples take the 8-bit ramp. The rest of a 4-bit table stays 0.
void GreyRamp(const Shape& s, PeerBitmap* out) {
    out->ColorTable.assign(4 * (out->BitCount == 4 ? 16 : 256), 0);
    const uint32_t used = 1u << (s.Bits == 16 ? 8 : s.Bits);
    for (uint32_t i = 0; i < used; i++) {
        uint32_t v = (i * 255 + (used - 1) / 2) / (used - 1);
        if (s.Photometric == PHOTOMETRIC_MINISWHITE) v = 255 - v;
        uint8_t* e = &out->ColorTable[4 * i];
        e[0] = e[1] = e[2] = static_cast<uint8_t>(v);
    }
}

// Whether a Deflate strip is anything but one whole zlib stream of exactly
// its rows' bytes. libtiff inflates a strip in one piece (with libdeflate
// where it is built with it) and may leave bytes of the strip before in the
// rows of one that fails; damaged streams are held against zlib by the
// inflater's own targets instead.
// Tiles (tileBytes not 0) each decode to tileBytes; strips to their rows of
// scanline bytes, the strips of separate planes one plane after another.
bool DamagedDeflate(TIFF* t, const std::vector<uint8_t>& file, uint64_t scanline, uint32_t rowsPerStrip,
                    uint32_t height, uint64_t tileBytes) {
    std::vector<uint8_t> out;
    const uint32_t perPlane = rowsPerStrip == 0 ? 1 : (height + rowsPerStrip - 1) / rowsPerStrip;
    for (uint32_t s = 0; s < TIFFNumberOfStrips(t); s++) {
        uint64_t at = TIFFGetStrileOffset(t, s), count = TIFFGetStrileByteCount(t, s);
        if (at > file.size()) return true;
        if (count > file.size() - at) count = file.size() - at;
        uint64_t first = static_cast<uint64_t>(perPlane == 0 ? s : s % perPlane) * rowsPerStrip;
        uint64_t rows = first >= height ? 0 : (height - first < rowsPerStrip ? height - first : rowsPerStrip);
        const uint64_t want = tileBytes != 0 ? tileBytes : scanline * rows;
        out.assign(static_cast<size_t>(want) + 1, 0);
        z_stream z{};
        if (inflateInit(&z) != Z_OK) return true;
        z.next_in = const_cast<Bytef*>(file.data() + at);
        z.avail_in = static_cast<uInt>(count);
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        int r = inflate(&z, Z_FINISH);
        uint64_t produced = z.total_out;
        inflateEnd(&z);
        if (r != Z_STREAM_END || produced != want) return true;
    }
    return false;
}

void ColorTable(TIFF* t, const Shape& s, PeerBitmap* out) {
    if (s.Photometric <= 1 && s.Bits > 1) return GreyRamp(s, out);
    uint32_t entries = s.Photometric == PHOTOMETRIC_PALETTE ? 1u << s.Bits : s.Photometric <= 1 ? 2 : 0;
    out->ColorTable.assign(4 * entries, 0);
    uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
    bool map = s.Photometric == PHOTOMETRIC_PALETTE && TIFFGetField(t, TIFFTAG_COLORMAP, &red, &green, &blue) == 1;
    // libtiff's rule: a map whose values all lie below 256 holds 8-bit values.
    uint32_t shift = 0;
    for (uint32_t i = 0; map && i < entries && shift == 0; i++) {
        if (red[i] >= 256 || green[i] >= 256 || blue[i] >= 256) shift = 8;
    }
    for (uint32_t i = 0; i < entries; i++) {
        uint8_t* e = &out->ColorTable[4 * i];
        if (map) {
            e[0] = static_cast<uint8_t>(blue[i] >> shift);
            e[1] = static_cast<uint8_t>(green[i] >> shift);
            e[2] = static_cast<uint8_t>(red[i] >> shift);
        } else {
            uint8_t v = (i == 1) == (s.Photometric == PHOTOMETRIC_MINISBLACK) ? 255 : 0;
            e[0] = e[1] = e[2] = v;
        }
    }
    // A 2-bit palette's four colours head a 4-bit bitmap's sixteen.
    if (s.Photometric == PHOTOMETRIC_PALETTE && s.Bits == 2) out->ColorTable.resize(4 * 16, 0);
}

// Sample c of pixel x: from the row of its plane (separate planes) or the
// one row; 16-bit samples as libtiff gives them, in the machine's order.
uint32_t SampleOf(const uint8_t* const* rows, const Shape& s, uint32_t x, uint32_t c) {
    const bool planar = s.Planar == 2 && s.Samples > 1;
    const uint8_t* row = planar ? rows[c] : rows[0];
    const uint64_t i = planar ? x : static_cast<uint64_t>(x) * s.Samples + c;
    if (s.Bits == 16) {
        uint16_t v;
        std::memcpy(&v, row + 2 * i, 2);
        return v;
    }
    if (s.Bits == 8) return row[i];
    const uint64_t bit = i * s.Bits;
    return (row[bit / 8] >> (8 - s.Bits - bit % 8)) & ((1u << s.Bits) - 1);
}

// The kinds past the first: colour samples reduced to 8 bits, extras
// dropped, 2-bit values widened to 4, planes interleaved.
void StoreConvertedRow(const uint8_t* const* rows, uint32_t y, const Shape& s, PeerBitmap* out, uint64_t stride) {
    uint8_t* dst = out->Bits.data() + (out->Height - 1 - y) * stride;
    const uint32_t colours = ColourSamples(s);
    for (uint32_t x = 0; x < s.Width; x++) {
        for (uint32_t c = 0; c < colours; c++) {
            uint32_t v = SampleOf(rows, s, x, c);
            if (s.Bits == 16) v = (v + 128) / 257;
            if (out->BitCount == 4) {
                dst[x / 2] = static_cast<uint8_t>(dst[x / 2] | v << (x % 2 == 0 ? 4 : 0));
            } else if (out->BitCount == 24) {
                dst[3 * x + 2 - c] = static_cast<uint8_t>(v);
            } else {
                dst[x * colours + c] = static_cast<uint8_t>(v);
            }
        }
    }
}

// One file row into its place in the bottom-up bitmap.
void StoreRow(const uint8_t* row, uint32_t y, const Shape& s, PeerBitmap* out, uint64_t stride) {
    uint8_t* dst = out->Bits.data() + (out->Height - 1 - y) * stride;
    uint64_t bits = static_cast<uint64_t>(out->BitCount) * s.Width;
    if (out->BitCount == 24) {
        for (uint32_t x = 0; x < s.Width; x++) {
            dst[3 * x] = row[3 * x + 2];
            dst[3 * x + 1] = row[3 * x + 1];
            dst[3 * x + 2] = row[3 * x];
        }
        return;
    }
    std::memcpy(dst, row, static_cast<size_t>((bits + 7) / 8));
    if (bits % 8 != 0) dst[bits / 8] = static_cast<uint8_t>(dst[bits / 8] & (0xFF00u >> (bits % 8)));
}

// Whether the tiled shape is one the tile model reads: the first kinds,
// whose stored pixels are the delivered ones, in a codec both read (the
// other kinds in tiles are held against libtiff's per-tile decode in the
// peer tests).
bool Comparable(const Shape& s) {
    return FirstKind(s) && s.Planar == 1 && BitCountOf(s) != 0 &&
           (s.Compression == COMPRESSION_NONE || s.Compression == COMPRESSION_LZW ||
            s.Compression == COMPRESSION_ADOBE_DEFLATE || s.Compression == COMPRESSION_PACKBITS ||
            s.Compression == COMPRESSION_DEFLATE) && s.Width > 0 && s.Height > 0;
}

// A tiled file tile by tile (TIFFReadEncodedTile, differencing undone, as
// this library undoes it for tiles). When a tile is refused, the rows of
// tiles above it stay in out (RowsRead).
PeerVerdict ReadTiles(TIFF* t, const Shape& s, const std::vector<uint8_t>& file, uint64_t maxBytes, PeerBitmap* out) {
    uint32_t tw = 0, tl = 0;
    if (TIFFGetField(t, TIFFTAG_TILEWIDTH, &tw) != 1 || TIFFGetField(t, TIFFTAG_TILELENGTH, &tl) != 1 || tw == 0 ||
        tl == 0) {
        return PeerVerdict::Refused;
    }
    out->Width = s.Width;
    out->Height = s.Height;
    out->BitCount = BitCountOf(s);
    const uint64_t stride = BitmapRowStride(out->BitCount, s.Width);
    const uint64_t tileRow = static_cast<uint64_t>(TIFFTileRowSize64(t));
    // libtiff undoes differencing only in the codecs that carry it (LZW and Deflate of
    // those here); this library undoes it in tiles of any compression.
    bool differenced = false;
    const bool otherTags = HasTagsReadOtherwise(file, true, &differenced);
    const bool deflate = s.Compression == COMPRESSION_ADOBE_DEFLATE || s.Compression == COMPRESSION_DEFLATE;
    const bool peerUndoes =
        !differenced || (s.Predictor == PREDICTOR_HORIZONTAL && s.Bits == 8 && (s.Compression == COMPRESSION_LZW || deflate));
    if (!peerUndoes || otherTags || (s.Compression == COMPRESSION_LZW && MixedLzwStyles(t, file)) ||
        (deflate && DamagedDeflate(t, file, tileRow, tl, s.Height, tileRow * tl)) ||
        stride * s.Height > maxBytes || tileRow * tl > maxBytes) {
        return PeerVerdict::Skipped;
    }
    out->Bits.assign(static_cast<size_t>(stride * s.Height), 0);
    ColorTable(t, s, out);
    std::vector<uint8_t> tile(static_cast<size_t>(tileRow * tl));
    std::vector<uint8_t> row(static_cast<size_t>((static_cast<uint64_t>(out->BitCount) * s.Width + 7) / 8 + 8));
    const uint32_t bits = out->BitCount;
    for (uint32_t y0 = 0; y0 < s.Height; y0 += tl) {
        const uint32_t rows = s.Height - y0 < tl ? s.Height - y0 : tl;
        std::vector<std::vector<uint8_t>> band(rows, std::vector<uint8_t>(row.size(), 0));
        for (uint32_t x0 = 0; x0 < s.Width; x0 += tw) {
            const uint32_t k = TIFFComputeTile(t, x0, y0, 0, 0);
            if (k >= TIFFNumberOfTiles(t) || TIFFReadEncodedTile(t, k, tile.data(), static_cast<tmsize_t>(tile.size())) < 0) {
                return PeerVerdict::Refused;
            }
            const uint32_t columns = s.Width - x0 < tw ? s.Width - x0 : tw;
            for (uint32_t j = 0; j < rows; j++) {
                for (uint64_t b = 0; b < static_cast<uint64_t>(columns) * bits; b++) {
                    const uint64_t from = j * tileRow * 8 + b, at = static_cast<uint64_t>(x0) * bits + b;
                    const uint8_t bit = (tile[from / 8] >> (7 - from % 8)) & 1;
                    band[j][at / 8] = static_cast<uint8_t>(band[j][at / 8] | (bit << (7 - at % 8)));
                }
            }
        }
        for (uint32_t j = 0; j < rows; j++) StoreRow(band[j].data(), y0 + j, s, out, stride);
        out->RowsRead = y0 + rows;
        if (y0 + rows >= s.Height) break;
    }
    return PeerVerdict::Read;
}

}  // namespace

PeerVerdict ReadWithLibtiff(const std::string& path, const std::vector<uint8_t>& file, uint64_t maxBytes,
                            PeerBitmap* out) {
    TIFFSetErrorHandler(nullptr);
    TIFFSetWarningHandler(nullptr);
    TIFF* t = TIFFOpen(path.c_str(), "r");
    if (t == nullptr) return PeerVerdict::Refused;
    PeerVerdict verdict = PeerVerdict::Refused;
    Shape s;
    uint32_t rowsPerStrip = 0;
    bool differenced = false;
    if (ReadShape(t, &s) && TIFFIsTiled(t) && Comparable(s)) {
        verdict = ReadTiles(t, s, file, maxBytes, out);
    } else if (ReadShape(t, &s) && !TIFFIsTiled(t) && (s.Planar == 1 || s.Planar == 2) && BitCountOf(s) != 0 &&
               (s.Compression == COMPRESSION_NONE || s.Compression == COMPRESSION_LZW ||
                s.Compression == COMPRESSION_ADOBE_DEFLATE || s.Compression == COMPRESSION_PACKBITS ||
                s.Compression == COMPRESSION_DEFLATE) && s.Width > 0 && s.Height > 0) {
        out->Width = s.Width;
        out->Height = s.Height;
        out->BitCount = BitCountOf(s);
        uint64_t stride = BitmapRowStride(out->BitCount, s.Width);
        TIFFGetFieldDefaulted(t, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
        uint64_t scanline = static_cast<uint64_t>(TIFFScanlineSize64(t));
        if (rowsPerStrip == 0 || rowsPerStrip > s.Height) rowsPerStrip = s.Height;
        const bool deflate = s.Compression == COMPRESSION_ADOBE_DEFLATE || s.Compression == COMPRESSION_DEFLATE;
        // 8-bit differences are delivered as stored, where libtiff undoes them.
        const bool undone = s.Predictor == PREDICTOR_NONE || (s.Predictor == PREDICTOR_HORIZONTAL && s.Bits == 16);
        if (!undone || (s.Compression == COMPRESSION_LZW && MixedLzwStyles(t, file)) || HasTagsReadOtherwise(file, false, &differenced) ||
            (deflate && DamagedDeflate(t, file, scanline, rowsPerStrip, s.Height, 0)) ||
            stride * s.Height > maxBytes ||
            scanline * rowsPerStrip > maxBytes) {
            verdict = PeerVerdict::Skipped;
        } else {
            out->Bits.assign(static_cast<size_t>(stride * s.Height), 0);
            ColorTable(t, s, out);
            // Separate planes: strip k of each kept plane, the planes' strips
            // one after another in the strip table.
            const uint32_t planes = s.Planar == 2 && s.Samples > 1 ? ColourSamples(s) : 1;
            const uint32_t perPlane = (s.Height + rowsPerStrip - 1) / rowsPerStrip;
            std::vector<std::vector<uint8_t>> strip(planes, std::vector<uint8_t>(static_cast<size_t>(scanline * rowsPerStrip)));
            verdict = PeerVerdict::Read;
            uint32_t strips = TIFFNumberOfStrips(t);
            for (uint32_t k = 0; verdict == PeerVerdict::Read && static_cast<uint64_t>(k) * rowsPerStrip < s.Height; k++) {
                uint32_t first = k * rowsPerStrip;
                uint32_t rows = s.Height - first < rowsPerStrip ? s.Height - first : rowsPerStrip;
                tmsize_t want = static_cast<tmsize_t>(scanline * rows);
                for (uint32_t p = 0; p < planes && verdict == PeerVerdict::Read; p++) {
                    const uint64_t index = static_cast<uint64_t>(p) * perPlane + k;
                    if (index >= strips || TIFFReadEncodedStrip(t, static_cast<uint32_t>(index), strip[p].data(), want) != want) {
                        verdict = PeerVerdict::Refused;
                    }
                }
                if (verdict != PeerVerdict::Read) break;
                for (uint32_t j = 0; j < rows; j++) {
                    const uint8_t* at[4] = {};
                    for (uint32_t p = 0; p < planes; p++) at[p] = strip[p].data() + j * scanline;
                    if (FirstKind(s)) {
                        StoreRow(at[0], first + j, s, out, stride);
                    } else {
                        StoreConvertedRow(at, first + j, s, out, stride);
                    }
                }
                out->RowsRead = first + rows;
            }
        }
    }
    TIFFClose(t);
    return verdict;
}
