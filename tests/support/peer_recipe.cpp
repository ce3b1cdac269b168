#include "peer_recipe.h"

#include "tiff_vocabulary.h"

namespace peerread {

namespace {

uint32_t Fnv(uint32_t hash, uint32_t v) {
    for (int i = 0; i < 4; i++) hash = (hash ^ ((v >> (8 * i)) & 0xFF)) * 16777619u;
    return hash;
}

}  // namespace

PeerRecipe LibtiffFile(const std::string& name, RasterKind kind, uint32_t width, uint32_t height, uint16_t compression,
                     PeerWriter writer) {
    PeerRecipe s;
    s.Name = name;
    s.Kind = kind;
    s.Width = width;
    s.Height = height;
    s.Compression = compression;
    s.Writer = writer;
    return s;
}

PeerRecipe TiffcpFile(const std::string& name, RasterKind kind, uint32_t width, uint32_t height, uint16_t compression,
                    const std::string& toolArgs) {
    PeerRecipe s = LibtiffFile(name, kind, width, height, compression, PeerWriter::Tiffcp);
    s.ToolArgs = toolArgs;
    return s;
}

PeerRecipe TiffsetFile(const std::string& name, RasterKind kind, uint32_t width, uint32_t height, uint16_t compression,
                     const std::string& toolArgs) {
    PeerRecipe s = LibtiffFile(name, kind, width, height, compression, PeerWriter::Tiffset);
    s.ToolArgs = toolArgs;
    return s;
}

PeerRecipe TiledTiffcpFile(const std::string& name, RasterKind kind, uint32_t width, uint32_t height,
                           uint16_t compression, uint32_t tileWidth, uint32_t tileLength, const std::string& toolArgs) {
    PeerRecipe s = TiffcpFile(name, kind, width, height, compression,
                              "-t -w " + std::to_string(tileWidth) + " -l " + std::to_string(tileLength) + " " + toolArgs);
    return s.Tiles(tileWidth, tileLength);
}

PeerRecipe TifffileTiles(const std::string& name, RasterKind kind, uint32_t width, uint32_t height, uint32_t tileWidth,
                         uint32_t tileLength) {
    return LibtiffFile(name, kind, width, height, 1, PeerWriter::Tifffile).Tiles(tileWidth, tileLength);
}

PeerRecipe PillowFile(const std::string& name, RasterKind kind, uint32_t width, uint32_t height, uint16_t compression) {
    return LibtiffFile(name, kind, width, height, compression, PeerWriter::Pillow);
}

Raster RasterOf(const PeerRecipe& recipe) {
    uint32_t seed = Fnv(Fnv(Fnv(2166136261u, static_cast<uint32_t>(recipe.Kind)), recipe.Width), recipe.Height);
    return MakeRaster(recipe.Kind, recipe.Width, recipe.Height, seed);
}

Raster StoredRaster(const PeerRecipe& recipe) {
    Raster r = RasterOf(recipe);
    return recipe.Predictor == PredictorHorizontal && !recipe.Tiled() ? Differenced(r) : r;
}

}  // namespace peerread
