// Makes the peer files of the read tests (see peer_files.h) and checks each
// one with libtiff before any test reads it.
#include "peer_files.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <map>

#include "peer_tools.h"
#include "temp_dir.h"

namespace peerread {

namespace {

// Collects libtiff's errors and warnings while it writes or checks a file,
// and puts the previous handlers back afterwards.
class LibtiffMessages {
public:
    // Each TIFFSet call returns the handler it replaces, so the members hold what the destructor
    // must put back. Clearing the text keeps messages of an earlier file from failing this one.
    LibtiffMessages() : error_(TIFFSetErrorHandler(Collect)), warning_(TIFFSetWarningHandler(Collect)) { Text().clear(); }
    ~LibtiffMessages() {
        TIFFSetErrorHandler(error_);
        TIFFSetWarningHandler(warning_);
    }
    // One text is shared by every instance, because libtiff's plain handler has no argument that
    // could carry an object. Two instances must therefore not be alive together: the second would
    // clear what the first has gathered.
    static std::string& Text() {
        static std::string text;
        return text;
    }

private:
    static void Collect(const char* module, const char* format, va_list args) {
        // A longer message is cut to 511 characters; vsnprintf still ends it with a zero.
        char line[512];
        std::vsnprintf(line, sizeof line, format, args);
        Text() += std::string(module != nullptr ? module : "") + ": " + line + "\n";
    }
    TIFFErrorHandler error_;
    TIFFErrorHandler warning_;
};

// ColorMap holds all reds, then all greens, then all blues. With 256 entries (768 values) green
// starts at 256 and blue at 512. libtiff takes 1 << BitsPerSample values from each pointer, so the
// depth must be set before this call and n must match it.
void SetColorMap(TIFF* t, const Raster& r) {
    std::vector<uint16_t> map = r.ColorMap;
    size_t n = map.size() / 3;
    TIFFSetField(t, TIFFTAG_COLORMAP, map.data(), map.data() + n, map.data() + 2 * n);
}

// The order matters: the compression comes before the predictor, since the codec brings that tag
// with it, and the depth before the colour map. The strip size comes last because libtiff's
// default depends on the row size set above it.
void SetFields(TIFF* t, const PeerRecipe& s, const Raster& r) {
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, r.Width);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, r.Height);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, BitsPerSample(r.Kind));
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, SamplesPerPixel(r.Kind));
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, Photometric(r.Kind));
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_COMPRESSION, s.Compression);
    // A codec without differencing does not know this tag; setting it would raise a libtiff error,
    // which WriteWithLibtiff treats as a failed file.
    if (s.Predictor != PREDICTOR_NONE) TIFFSetField(t, TIFFTAG_PREDICTOR, s.Predictor);
    if (IsPalette(r.Kind)) SetColorMap(t, r);
    if (r.Kind == RasterKind::Cmyk) TIFFSetField(t, TIFFTAG_INKSET, INKSET_CMYK);
    // DotRange is passed as two separate values.
    if (s.HasDotRange) TIFFSetField(t, TIFFTAG_DOTRANGE, s.DotLow, s.DotHigh);
    // Unit 0 means the recipe asks for no resolution, and then none of the three tags is written.
    if (s.ResolutionUnit != 0) {
        TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, s.ResolutionUnit);
        TIFFSetField(t, TIFFTAG_XRESOLUTION, static_cast<double>(s.XResolution));
        TIFFSetField(t, TIFFTAG_YRESOLUTION, static_cast<double>(s.YResolution));
    }
    uint32_t rows = s.RowsPerStrip != 0 ? s.RowsPerStrip : TIFFDefaultStripSize(t, 0);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, rows);
}

bool WriteScanlines(TIFF* t, const Raster& r) {
    for (uint32_t y = 0; y < r.Height; y++) {
        // The row is packed afresh each time because libtiff may change the buffer it is given,
        // for example by swapping bytes.
        std::vector<uint8_t> row = PackedRow(r, y);
        if (TIFFWriteScanline(t, row.data(), y, 0) < 0) return false;
    }
    return true;
}

bool WriteStrips(TIFF* t, const Raster& r) {
    uint32_t rows = 0;
    TIFFGetField(t, TIFFTAG_ROWSPERSTRIP, &rows);
    // RowsPerStrip may exceed the image height. The limit keeps first + rows from overflowing, and
    // a step of 0 would never end the loop below.
    if (rows == 0 || rows > r.Height) rows = r.Height;
    for (uint32_t first = 0, strip = 0; first < r.Height; first += rows, strip++) {
        std::vector<uint8_t> data;
        // The last strip holds only the rows that are left: 10 rows in strips of 4 give rows 0-3,
        // 4-7 and 8-9, and the byte count passed to libtiff shrinks with them.
        for (uint32_t y = first; y < r.Height && y < first + rows; y++) {
            std::vector<uint8_t> row = PackedRow(r, y);
            data.insert(data.end(), row.begin(), row.end());
        }
        if (TIFFWriteEncodedStrip(t, strip, data.data(), static_cast<tmsize_t>(data.size())) < 0) return false;
    }
    return true;
}

std::string WriteWithLibtiff(const PeerRecipe& s, const std::string& path) {
    // This must outlive TIFFClose, which still writes pending data and the directory and can
    // report errors while doing so.
    LibtiffMessages messages;
    Raster r = RasterOf(s);
    // In libtiff's modes "b" and "l" choose the byte order, big or little endian; "b" does not
    // stand for binary here.
    TIFF* t = TIFFOpen(path.c_str(), s.BigEndian ? "wb" : "wl");
    if (t == nullptr) return "libtiff cannot create " + path + ": " + LibtiffMessages::Text();
    SetFields(t, s, r);
    // Every writer other than LibtiffStrips goes row by row, including the base files made for
    // tiffcp and tiffset.
    bool written = s.Writer == PeerWriter::LibtiffStrips ? WriteStrips(t, r) : WriteScanlines(t, r);
    TIFFClose(t);
    // The text is tested only after the close, and a mere warning is enough to reject the file.
    if (!written || !LibtiffMessages::Text().empty()) return "libtiff writing " + path + ": " + LibtiffMessages::Text();
    return "";
}

std::string WriteWithTiffcp(const PeerRecipe& s, const std::string& path) {
    // The base is plain, uncompressed and little endian, so compression, differencing and byte
    // order in the result come from tiffcp's options. MakeFile checks the result against the full
    // recipe, so ToolArgs must agree with its Compression and Predictor.
    PeerRecipe base = s;
    base.Writer = PeerWriter::LibtiffScanlines;
    base.Compression = COMPRESSION_NONE;
    base.Predictor = 1;
    base.BigEndian = false;
    std::string basePath = path + ".base.tif";
    std::string error = WriteWithLibtiff(base, basePath);
    return error.empty() ? RunTiffcp(s.ToolArgs, basePath, path) : error;
}

// tiffset writes a new directory after the old one at every run, so the
// reader must follow the header to the last one written.
std::string WriteWithTiffset(const PeerRecipe& s, const std::string& path) {
    // Resolution and DotRange are left out of the base, so that the tags in the finished file are
    // those tiffset adds.
    PeerRecipe base = s;
    base.Writer = PeerWriter::LibtiffScanlines;
    base.ResolutionUnit = 0;
    base.HasDotRange = false;
    std::string error = WriteWithLibtiff(base, path);
    // ToolArgs is cut at each semicolon and every piece is one tiffset run on the same file. For
    // "a;bc" the pieces are [0,1) and [2,4), then from is 5 and the loop ends. Empty ToolArgs give
    // no run, and the first error stops the rest.
    for (size_t from = 0; error.empty() && from < s.ToolArgs.size();) {
        size_t end = s.ToolArgs.find(';', from);
        if (end == std::string::npos) end = s.ToolArgs.size();
        error = RunTiffset(s.ToolArgs.substr(from, end - from), path);
        from = end + 1;
    }
    return error;
}

// A kind without a mode gives nullptr, which WriteWithPillow turns into an error before it builds
// a request.
const char* PillowMode(RasterKind kind) {
    switch (kind) {
        case RasterKind::BlackIsZero: return "1";
        case RasterKind::Palette8: return "P";
        case RasterKind::Rgb: return "RGB";
        case RasterKind::Cmyk: return "CMYK";
        default: return nullptr;
    }
}

// Pillow's palette: one red, green, blue triple per entry, 8 bits each.
std::vector<uint8_t> PillowPalette(const Raster& r) {
    std::vector<uint8_t> palette;
    size_t n = r.ColorMap.size() / 3;
    // Turns the three planes into triples and keeps the high byte: with 256 entries, entry 5 comes
    // from values 5, 261 and 517, and 0xAB12 becomes 0xAB.
    for (size_t i = 0; i < n; i++)
        for (size_t c = 0; c < 3; c++) palette.push_back(static_cast<uint8_t>(r.ColorMap[c * n + i] >> 8));
    return palette;
}

std::string WriteWithPillow(const PeerRecipe& s, const std::string& path) {
    Raster r = RasterOf(s);
    if (PillowMode(r.Kind) == nullptr) return "Pillow writes no " + KindName(r.Kind) + " file here";
    PillowRequest request;
    request.Out = path;
    request.Mode = PillowMode(r.Kind);
    request.Width = r.Width;
    request.Height = r.Height;
    // Any other compression falls through to "none"; CheckFields then reports the difference from
    // the recipe.
    request.Compression = s.Compression == COMPRESSION_LZW             ? "tiff_lzw"
                          : s.Compression == COMPRESSION_PACKBITS      ? "packbits"
                          : s.Compression == COMPRESSION_ADOBE_DEFLATE ? "tiff_adobe_deflate"
                                                                       : "none";
    request.RawPath = path + ".raw";
    WriteWholeFile(request.RawPath, PackedRows(r));
    if (IsPalette(r.Kind)) {
        request.PalettePath = path + ".pal";
        WriteWholeFile(request.PalettePath, PillowPalette(r));
    }
    if (s.ResolutionUnit == RESUNIT_INCH) request.Dpi = s.XResolution;
    // The request wants bytes, not rows: an Rgb image 40 pixels wide has rows of 120 bytes, so 8
    // rows per strip give 960.
    if (s.RowsPerStrip != 0) request.StripSize = static_cast<unsigned>(PackedRow(r, 0).size() * s.RowsPerStrip);
    return RunPillow(request);
}

const char* TifffileKind(RasterKind kind) {
    switch (kind) {
        case RasterKind::Palette8: return "palette";
        case RasterKind::Rgb: return "rgb";
        case RasterKind::Cmyk: return "cmyk";
        default: return nullptr;
    }
}

std::string WriteWithTifffile(const PeerRecipe& s, const std::string& path) {
    Raster r = RasterOf(s);
    if (TifffileKind(r.Kind) == nullptr) return "tifffile writes no " + KindName(r.Kind) + " file here";
    TifffileRequest request;
    request.Out = path;
    request.Kind = TifffileKind(r.Kind);
    request.Width = r.Width;
    request.Height = r.Height;
    request.TileWidth = s.TileWidth;
    request.TileLength = s.TileLength;
    request.BigEndian = s.BigEndian;
    request.RawPath = path + ".raw";
    WriteWholeFile(request.RawPath, PackedRows(r));
    if (IsPalette(r.Kind)) {
        // The map keeps its plane order and full 16 bits, low byte first whatever the recipe's
        // BigEndian says: 0x1234 is stored as 34 12.
        std::vector<uint8_t> map;
        for (uint16_t v : r.ColorMap) {
            map.push_back(static_cast<uint8_t>(v));
            map.push_back(static_cast<uint8_t>(v >> 8));
        }
        request.ColorMapPath = path + ".map";
        WriteWholeFile(request.ColorMapPath, map);
    }
    return RunTifffile(request);
}

std::string CheckFields(TIFF* t, const PeerRecipe& s, const Raster& r) {
    // Everything starts at 0, so a missing tag shows up as a difference. Tags for which TIFF
    // defines a default are read with the Defaulted call, since a writer may omit them, such as
    // one bit per sample.
    uint32_t width = 0, length = 0;
    uint16_t bits = 0, samples = 0, photometric = 0, compression = 0, predictor = 0;
    TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(t, TIFFTAG_IMAGELENGTH, &length);
    TIFFGetFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &photometric);
    TIFFGetFieldDefaulted(t, TIFFTAG_COMPRESSION, &compression);
    // Only the differencing codecs know the tag; the others have none.
    if (TIFFGetField(t, TIFFTAG_PREDICTOR, &predictor) != 1) predictor = 1;
    // No differencing counts as 1 here, so a recipe must say 1 and not 0.
    if (width != r.Width || length != r.Height || bits != BitsPerSample(r.Kind) ||
        samples != SamplesPerPixel(r.Kind) || photometric != Photometric(r.Kind) || compression != s.Compression ||
        predictor != s.Predictor) {
        return "fields differ from the recipe: " + std::to_string(width) + "x" + std::to_string(length) + " bits " +
               std::to_string(bits) + " samples " + std::to_string(samples) + " photometric " +
               std::to_string(photometric) + " compression " + std::to_string(compression) + " predictor " +
               std::to_string(predictor);
    }
    return "";
}

std::string CheckColorMap(TIFF* t, const Raster& r) {
    // The pointers lead into libtiff's own memory: they are valid until TIFFClose and must not be
    // freed.
    uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
    if (TIFFGetField(t, TIFFTAG_COLORMAP, &red, &green, &blue) != 1) return "no colour map";
    size_t n = r.ColorMap.size() / 3;
    const uint16_t* planes[3] = {red, green, blue};
    // Only high bytes are compared, because a writer given 8-bit colours, as Pillow is, may fill
    // the low byte in its own way. CheckFields has confirmed the depth before this runs, so the
    // file's map covers all n entries.
    for (size_t c = 0; c < 3; c++)
        for (size_t i = 0; i < n; i++)
            if (planes[c][i] >> 8 != r.ColorMap[c * n + i] >> 8) return "colour map entry " + std::to_string(i) + " differs";
    return "";
}

// A tiled file, tile by tile as libtiff decodes each (TIFFReadEncodedTile),
// differencing undone: each row of each tile up to the image's right edge.
std::string CheckTilePixels(TIFF* t, const PeerRecipe& s, const Raster& r) {
    // A file in strips leaves both at 0 and fails the comparison with the recipe's tile size,
    // before the loops below could step by 0.
    uint32_t tw = 0, tl = 0;
    TIFFGetField(t, TIFFTAG_TILEWIDTH, &tw);
    TIFFGetField(t, TIFFTAG_TILELENGTH, &tl);
    if (tw != s.TileWidth || tl != s.TileLength) {
        return "tiles of " + std::to_string(tw) + " x " + std::to_string(tl) + ", not as the recipe says";
    }
    // Edge tiles are stored at full size with padding, so one buffer of the full tile size fits
    // them all.
    std::vector<uint8_t> tile(static_cast<size_t>(TIFFTileSize(t)));
    const size_t tileRow = static_cast<size_t>(TIFFTileRowSize(t));
    const uint32_t bits = PixelBits(r.Kind);
    for (uint32_t y0 = 0; y0 < r.Height; y0 += tl) {
        for (uint32_t x0 = 0; x0 < r.Width; x0 += tw) {
            if (TIFFReadEncodedTile(t, TIFFComputeTile(t, x0, y0, 0, 0), tile.data(), -1) < 0) {
                return "libtiff cannot read the tile at " + std::to_string(x0) + "," + std::to_string(y0);
            }
            for (uint32_t y = y0; y < r.Height && y < y0 + tl; y++) {
                std::vector<uint8_t> row = PackedRow(r, y);
                // Padding right of the image is not compared: at width 40 with tiles of 16, the
                // tile at 32 has 8 columns to check.
                const uint32_t columns = std::min(tw, r.Width - x0);
                for (uint32_t x = 0; x < columns; x++) {
                    for (uint32_t b = 0; b < bits; b++) {
                        // Pixels can be smaller than a byte, so single bits are compared, highest
                        // bit first. With 4-bit pixels, tiles 16 wide (8 bytes a row), x0 = 16, x
                        // = 3, b = 0 and the tile's third row, from is 2 * 64 + 12 = 140 (byte 17,
                        // shift 3) and at is 19 * 4 = 76 (byte 9, shift 3).
                        uint64_t from = static_cast<uint64_t>(y - y0) * tileRow * 8 + static_cast<uint64_t>(x) * bits + b;
                        uint64_t at = static_cast<uint64_t>(x0 + x) * bits + b;
                        if (((tile[from / 8] >> (7 - from % 8)) & 1) != ((row[at / 8] >> (7 - at % 8)) & 1)) {
                            return "row " + std::to_string(y) + " differs from the raster in its tile";
                        }
                    }
                }
            }
        }
    }
    return "";
}

std::string CheckPixels(TIFF* t, const Raster& r) {
    std::vector<uint8_t> row(static_cast<size_t>(TIFFScanlineSize(t)));
    for (uint32_t y = 0; y < r.Height; y++) {
        if (TIFFReadScanline(t, row.data(), y, 0) < 0) return "libtiff cannot read row " + std::to_string(y);
        // The vectors are compared whole, so the row's length and any unused bits in its last byte
        // must match PackedRow too.
        if (row != PackedRow(r, y)) return "row " + std::to_string(y) + " differs from the raster";
    }
    return "";
}

// The file must hold exactly the raster, as libtiff sees it.
std::string CheckWithLibtiff(const PeerRecipe& s, const std::string& path) {
    LibtiffMessages messages;
    Raster r = RasterOf(s);
    TIFF* t = TIFFOpen(path.c_str(), "r");
    if (t == nullptr) return "libtiff cannot open " + path + ": " + LibtiffMessages::Text();
    // Each check runs only if those before it passed, since the later ones rely on the size and
    // depth that CheckFields has confirmed.
    std::string error = CheckFields(t, s, r);
    if (error.empty() && IsPalette(r.Kind)) error = CheckColorMap(t, r);
    if (error.empty()) error = s.Tiled() ? CheckTilePixels(t, s, r) : CheckPixels(t, r);
    TIFFClose(t);
    // A file whose content matches is still rejected if libtiff complained while reading or
    // closing it.
    if (error.empty() && !LibtiffMessages::Text().empty()) error = LibtiffMessages::Text();
    return error.empty() ? "" : "peer file " + s.Name + ": " + error;
}

std::string MakeFile(const PeerRecipe& s, const std::string& path) {
    std::string error;
    if (s.Writer == PeerWriter::Tiffcp) {
        error = WriteWithTiffcp(s, path);
    } else if (s.Writer == PeerWriter::Tiffset) {
        error = WriteWithTiffset(s, path);
    } else if (s.Writer == PeerWriter::Tifffile) {
        error = WriteWithTifffile(s, path);
    } else if (s.Writer == PeerWriter::Pillow) {
        error = WriteWithPillow(s, path);
    } else {
        error = WriteWithLibtiff(s, path);
    }
    return error.empty() ? CheckWithLibtiff(s, path) : error;
}

}  // namespace

// Makes each file once per process and keeps the outcome under the recipe's name, failures
// included, so a failed file is not tried again. Two different recipes must not share a name: the
// second would get the first one's file. The error pointer must not be null, as it is written on
// every call, with an empty text on success.
std::string PeerFilePath(const PeerRecipe& recipe, std::string* error) {
    struct Made {
        std::string Path;
        std::string Error;
    };
    static std::map<std::string, Made> made;
    auto found = made.find(recipe.Name);
    if (found == made.end()) {
        std::string path = TempPath("peer-" + recipe.Name + ".tif");
        found = made.emplace(recipe.Name, Made{path, MakeFile(recipe, path)}).first;
    }
    *error = found->second.Error;
    return found->second.Error.empty() ? found->second.Path : "";
}

// Covers tifffile as well as Pillow; recipes of the other writers are never reported as missing.
bool PillowMissingFor(const PeerRecipe& recipe) {
    return (recipe.Writer == PeerWriter::Pillow && !PillowAvailable()) ||
           (recipe.Writer == PeerWriter::Tifffile && !TifffileAvailable());
}

// ADD_FAILURE records the failure but does not stop the test, so the caller must check for an
// empty path itself.
std::string PeerFileForTest(const PeerRecipe& recipe) {
    std::string error;
    std::string path = PeerFilePath(recipe, &error);
    if (!error.empty()) ADD_FAILURE() << error;
    return path;
}

}  // namespace peerread
