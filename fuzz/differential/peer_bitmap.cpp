#include "peer_bitmap.h"

#include <tiffio.h>
#include <zlib.h>

#include <cstring>

namespace {

struct Shape {
    uint32_t Width = 0, Height = 0;
    uint16_t Bits = 1, Samples = 1, Photometric = 0, Compression = 1, Planar = 1, Predictor = 1;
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
    // Only the codecs that know the predictor hold the field.
    if (TIFFGetField(t, TIFFTAG_PREDICTOR, &s->Predictor) != 1) s->Predictor = 1;
    return true;
}

// The bitmap depth of the kinds this library delivers; 0 for any other.
uint32_t BitCountOf(const Shape& s) {
    switch (s.Photometric) {
        case 0:
        case 1: return s.Bits == 1 && s.Samples == 1 ? 1 : 0;
        case 2: return s.Bits == 8 && s.Samples == 3 ? 24 : 0;
        case 3: return s.Samples == 1 && (s.Bits == 1 || s.Bits == 4 || s.Bits == 8) ? s.Bits : 0;
        case 5: return s.Bits == 8 && s.Samples == 4 ? 32 : 0;
        default: return 0;
    }
}

// Whether the first directory holds a tag twice (libtiff keeps the first,
// this library the last ColorMap and Predictor, or refuses unequal values),
// or TileOffsets or TileByteCounts (libtiff takes them for the strip tables
// of a file without tiles; this library ignores them).
bool HasTagsReadOtherwise(const std::vector<uint8_t>& file) {
    if (file.size() < 8) return false;
    bool little = file[0] == 'I';
    auto word = [&](uint64_t at) -> uint32_t {
        return little ? file[at] | file[at + 1] << 8 : file[at] << 8 | file[at + 1];
    };
    uint64_t ifd = little ? word(4) | static_cast<uint64_t>(word(6)) << 16 : static_cast<uint64_t>(word(4)) << 16 | word(6);
    if (ifd + 2 > file.size()) return false;
    uint32_t count = word(ifd);
    std::vector<bool> seen(65536, false);
    for (uint32_t i = 0; i < count && ifd + 2 + 12ull * i + 2 <= file.size(); i++) {
        uint32_t tag = word(ifd + 2 + 12ull * i);
        if (seen[tag] || tag == 324 || tag == 325) return true;
        seen[tag] = true;
    }
    return false;
}

bool OldStyleLzw(TIFF* t, const std::vector<uint8_t>& file) {
    for (uint32_t s = 0; s < TIFFNumberOfStrips(t); s++) {
        uint64_t at = TIFFGetStrileOffset(t, s);
        if (at + 1 < file.size() && file[at] == 0 && (file[at + 1] & 1) != 0) return true;
    }
    return false;
}

// Whether a Deflate strip is anything but one whole zlib stream of exactly
// its rows' bytes. libtiff inflates a strip in one piece (with libdeflate
// where it is built with it) and may leave bytes of the strip before in the
// rows of one that fails; damaged streams are held against zlib by the
// inflater's own targets instead.
bool DamagedDeflate(TIFF* t, const std::vector<uint8_t>& file, uint64_t scanline, uint32_t rowsPerStrip,
                    uint32_t height) {
    std::vector<uint8_t> out;
    for (uint32_t s = 0; s < TIFFNumberOfStrips(t); s++) {
        uint64_t at = TIFFGetStrileOffset(t, s), count = TIFFGetStrileByteCount(t, s);
        if (at > file.size()) return true;
        if (count > file.size() - at) count = file.size() - at;
        uint64_t first = static_cast<uint64_t>(s) * rowsPerStrip;
        uint64_t rows = first >= height ? 0 : (height - first < rowsPerStrip ? height - first : rowsPerStrip);
        out.assign(static_cast<size_t>(scanline * rows) + 1, 0);
        z_stream z{};
        if (inflateInit(&z) != Z_OK) return true;
        z.next_in = const_cast<Bytef*>(file.data() + at);
        z.avail_in = static_cast<uInt>(count);
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        int r = inflate(&z, Z_FINISH);
        uint64_t produced = z.total_out;
        inflateEnd(&z);
        if (r != Z_STREAM_END || produced != scanline * rows) return true;
    }
    return false;
}

void ColorTable(TIFF* t, const Shape& s, PeerBitmap* out) {
    uint32_t entries = s.Photometric == 3 ? 1u << s.Bits : s.Photometric <= 1 ? 2 : 0;
    out->ColorTable.assign(4 * entries, 0);
    uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
    bool map = s.Photometric == 3 && TIFFGetField(t, TIFFTAG_COLORMAP, &red, &green, &blue) == 1;
    for (uint32_t i = 0; i < entries; i++) {
        uint8_t* e = &out->ColorTable[4 * i];
        if (map) {
            e[0] = static_cast<uint8_t>(blue[i] >> 8);
            e[1] = static_cast<uint8_t>(green[i] >> 8);
            e[2] = static_cast<uint8_t>(red[i] >> 8);
        } else {
            uint8_t v = (i == 1) == (s.Photometric == 1) ? 255 : 0;
            e[0] = e[1] = e[2] = v;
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
    if (ReadShape(t, &s) && !TIFFIsTiled(t) && s.Planar == 1 && BitCountOf(s) != 0 &&
        (s.Compression == 1 || s.Compression == 5 || s.Compression == 8 || s.Compression == 32773 ||
         s.Compression == 32946) && s.Width > 0 && s.Height > 0) {
        out->Width = s.Width;
        out->Height = s.Height;
        out->BitCount = BitCountOf(s);
        uint64_t stride = (static_cast<uint64_t>(out->BitCount) * s.Width + 31) / 32 * 4;
        TIFFGetFieldDefaulted(t, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
        uint64_t scanline = static_cast<uint64_t>(TIFFScanlineSize64(t));
        if (rowsPerStrip == 0 || rowsPerStrip > s.Height) rowsPerStrip = s.Height;
        const bool deflate = s.Compression == 8 || s.Compression == 32946;
        if (s.Predictor != 1 || (s.Compression == 5 && OldStyleLzw(t, file)) || HasTagsReadOtherwise(file) ||
            (deflate && DamagedDeflate(t, file, scanline, rowsPerStrip, s.Height)) ||
            stride * s.Height > maxBytes ||
            scanline * rowsPerStrip > maxBytes) {
            verdict = PeerVerdict::Skipped;
        } else {
            out->Bits.assign(static_cast<size_t>(stride * s.Height), 0);
            ColorTable(t, s, out);
            std::vector<uint8_t> strip(static_cast<size_t>(scanline * rowsPerStrip));
            verdict = PeerVerdict::Read;
            uint32_t strips = TIFFNumberOfStrips(t);
            for (uint32_t k = 0; verdict == PeerVerdict::Read && static_cast<uint64_t>(k) * rowsPerStrip < s.Height; k++) {
                uint32_t first = k * rowsPerStrip;
                uint32_t rows = s.Height - first < rowsPerStrip ? s.Height - first : rowsPerStrip;
                tmsize_t want = static_cast<tmsize_t>(scanline * rows);
                if (k >= strips || TIFFReadEncodedStrip(t, k, strip.data(), want) != want) {
                    verdict = PeerVerdict::Refused;
                    break;
                }
                for (uint32_t j = 0; j < rows; j++) StoreRow(strip.data() + j * scanline, first + j, s, out, stride);
                out->RowsRead = first + rows;
            }
        }
    }
    TIFFClose(t);
    return verdict;
}
