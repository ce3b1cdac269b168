// The peer files that the read tests go through: every accepted kind, from
// libtiff, tiffcp and Pillow, uncompressed, LZW (with and without
// differencing) and PackBits, in both byte orders and several strip sizes.
#pragma once
#include <string>
#include <vector>

#include "peer_recipe.h"

namespace peerread {

// Every accepted peer file.
const std::vector<PeerRecipe>& AcceptedPeerFiles();
// The twins of a few rasters (the same pixels uncompressed and compressed,
// in various strips and byte orders) plus the narrowest and widest images:
// the files that band, reduced and window reads are tried on.
const std::vector<PeerRecipe>& TwinPeerFiles();

// Every accepted tiled peer file.
const std::vector<PeerRecipe>& TiledPeerFiles();

// gtest parameter name of a recipe.
struct PeerRecipeName {
    template <class Info>
    std::string operator()(const Info& info) const {
        return info.param.Name;
    }
};

}  // namespace peerread
