// TIFF files made by independent peers from test rasters: libtiff in this
// process, libtiff's tiffcp on a libtiff-made file, and Pillow through
// tests/peer/make_pillow_tiff.py. Declared here; made in tests/peer, the
// only test program that links libtiff.
#pragma once
#include <string>

#include "peer_recipe.h"

namespace peerread {

// Makes the file once per test process under TempPath() and returns its
// path; "" with the reason in *error when the peer failed. Every file is
// read back with libtiff and checked against its raster, so a mismatch in a
// test is the reader's.
std::string PeerFilePath(const PeerRecipe& recipe, std::string* error);

// Whether a case needs Pillow or tifffile and this machine has none (the case
// is then skipped).
bool PillowMissingFor(const PeerRecipe& recipe);
// PeerFilePath for a test: records a failure and returns "" when the peer
// could not make the file.
std::string PeerFileForTest(const PeerRecipe& recipe);

}  // namespace peerread
