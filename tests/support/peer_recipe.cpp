#include "peer_spec.h"

namespace peerread {

namespace {

uint32_t Fnv(uint32_t hash, uint32_t v) {
    for (int i = 0; i < 4; i++) hash = (hash ^ ((v >> (8 * i)) & 0xFF)) * 16777619u;
    return hash;
}

}  // namespace

PeerSpec LibtiffFile(const std::string& name, RasterKind kind, uint32_t width, uint32_t height, uint16_t compression,
                     PeerWriter writer) {
    PeerSpec s;
    s.Name = name;
    s.Kind = kind;
    s.Width = width;
    s.Height = height;
    s.Compression = compression;
    s.Writer = writer;
    return s;
}

PeerSpec TiffcpFile(const std::string& name, RasterKind kind, uint32_t width, uint32_t height, uint16_t compression,
                    const std::string& toolArgs) {
    PeerSpec s = LibtiffFile(name, kind, width, height, compression, PeerWriter::Tiffcp);
    s.ToolArgs = toolArgs;
    return s;
}

PeerSpec TiffsetFile(const std::string& name, RasterKind kind, uint32_t width, uint32_t height, uint16_t compression,
                     const std::string& toolArgs) {
    PeerSpec s = LibtiffFile(name, kind, width, height, compression, PeerWriter::Tiffset);
    s.ToolArgs = toolArgs;
    return s;
}

PeerSpec PillowFile(const std::string& name, RasterKind kind, uint32_t width, uint32_t height, uint16_t compression) {
    return LibtiffFile(name, kind, width, height, compression, PeerWriter::Pillow);
}

Raster RasterOf(const PeerSpec& spec) {
    uint32_t seed = Fnv(Fnv(Fnv(2166136261u, static_cast<uint32_t>(spec.Kind)), spec.Width), spec.Height);
    return MakeRaster(spec.Kind, spec.Width, spec.Height, seed);
}

Raster StoredRaster(const PeerSpec& spec) {
    Raster r = RasterOf(spec);
    return spec.Predictor == 2 ? Differenced(r) : r;
}

}  // namespace peerread
