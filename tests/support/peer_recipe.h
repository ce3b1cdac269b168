// What a peer file holds and which peer makes it (see peer_files.h).
#pragma once
#include <cstdint>
#include <ostream>
#include <string>

#include "raster_image.h"

namespace peerread {

enum class PeerWriter {
    LibtiffScanlines,  // TIFFWriteScanline, row by row
    LibtiffStrips,     // TIFFWriteEncodedStrip, strip by strip
    Tiffcp,            // an uncompressed libtiff file copied by tiffcp with ToolArgs
    Tiffset,           // a libtiff file whose directory tiffset rewrites, once per ';'-separated option in ToolArgs
    Pillow,            // Pillow from the raw raster
    Tifffile,          // tifffile from the raw raster, in tiles
};

struct PeerRecipe {
    std::string Name;  // unique: names the file and the test case
    RasterKind Kind = RasterKind::Rgb;
    uint32_t Width = 0;
    uint32_t Height = 0;
    PeerWriter Writer = PeerWriter::LibtiffScanlines;
    uint16_t Compression = 1;   // in the file finally made
    uint16_t Predictor = 1;     // in the file finally made
    uint32_t RowsPerStrip = 0;  // for libtiff; 0 leaves the writer's default
    bool BigEndian = false;
    std::string ToolArgs;        // tiffcp or tiffset options
    uint16_t ResolutionUnit = 0; // 0 writes no resolution
    uint32_t XResolution = 0;    // whole pixels per unit
    uint32_t YResolution = 0;
    bool HasDotRange = false;    // one DotRange pair
    uint16_t DotLow = 0;
    uint16_t DotHigh = 0;
    uint32_t TileWidth = 0;      // 0: strips
    uint32_t TileLength = 0;

    PeerRecipe& Rows(uint32_t rows) { RowsPerStrip = rows; return *this; }
    PeerRecipe& Big() { BigEndian = true; return *this; }
    PeerRecipe& Differencing() { Predictor = 2; return *this; }
    PeerRecipe& Resolution(uint16_t unit, uint32_t x, uint32_t y) {
        ResolutionUnit = unit; XResolution = x; YResolution = y; return *this;
    }
    PeerRecipe& Tiles(uint32_t width, uint32_t length) { TileWidth = width; TileLength = length; return *this; }
    bool Tiled() const { return TileWidth != 0; }
    PeerRecipe& Dots(uint16_t low, uint16_t high) { HasDotRange = true; DotLow = low; DotHigh = high; return *this; }
};

PeerRecipe LibtiffFile(const std::string& name, RasterKind kind, uint32_t width, uint32_t height, uint16_t compression,
                     PeerWriter writer = PeerWriter::LibtiffScanlines);
PeerRecipe TiffcpFile(const std::string& name, RasterKind kind, uint32_t width, uint32_t height, uint16_t compression,
                    const std::string& toolArgs);
// Resolution and DotRange of such a recipe describe what tiffset leaves in the file.
PeerRecipe TiffsetFile(const std::string& name, RasterKind kind, uint32_t width, uint32_t height, uint16_t compression,
                     const std::string& toolArgs);
// tiffcp -t -w W -l H (and toolArgs) on an uncompressed libtiff file.
PeerRecipe TiledTiffcpFile(const std::string& name, RasterKind kind, uint32_t width, uint32_t height,
                           uint16_t compression, uint32_t tileWidth, uint32_t tileLength, const std::string& toolArgs);
// tifffile, uncompressed tiles of tileWidth x tileLength.
PeerRecipe TifffileTiles(const std::string& name, RasterKind kind, uint32_t width, uint32_t height, uint32_t tileWidth,
                         uint32_t tileLength);
PeerRecipe PillowFile(const std::string& name, RasterKind kind, uint32_t width, uint32_t height, uint16_t compression);

// The raster a recipe is made from: the same kind and size always give the
// same pixels, so files of one raster are twins.
Raster RasterOf(const PeerRecipe& recipe);
// The samples the reader delivers: the raster, differenced under Predictor
// 2 in strips; in tiles the reader undoes differencing itself.
Raster StoredRaster(const PeerRecipe& recipe);
// The Predictor the reader reports: the file's, 1 for tiles.
inline uint16_t ReportedPredictor(const PeerRecipe& recipe) { return recipe.Tiled() ? 1 : recipe.Predictor; }

// Test output names the file, not its bytes.
inline void PrintTo(const PeerRecipe& recipe, std::ostream* out) { *out << recipe.Name; }

}  // namespace peerread
