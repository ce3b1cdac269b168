// The seed corpus of each fuzz target: the seed files behind option blocks
// that reach the main paths (every mode, band reads both ways, windows,
// Reduction, a cancel, each kind of fault). The seed maker writes them out
// for libFuzzer; the unit tests replay them.
#pragma once
#include <vector>

#include "seed_files.h"

std::vector<NamedBytes> ReadSeeds();
std::vector<NamedBytes> DecoderSeeds();
std::vector<NamedBytes> StoreSeeds();
std::vector<NamedBytes> RoundTripSeeds();
// zlib streams behind a piece-size byte, for both inflater targets.
std::vector<NamedBytes> InflateSeeds();
// The seed TIFF files themselves, for the comparison with libtiff.
std::vector<NamedBytes> DifferentialSeeds();
