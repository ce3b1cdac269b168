// Replays every input a fuzz target ever failed on (tests/data/fuzz-regressions,
// one folder per target) and the whole seed corpus through the same cases the
// fuzz targets run, so that a fixed finding stays fixed in ordinary CI.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "decoder_case.h"
#include "inflate_case.h"
#include "read_case.h"
#include "round_trip_case.h"
#include "seed_corpus.h"
#include "store_case.h"

namespace fs = std::filesystem;

namespace {

typedef std::string (*CaseFn)(const uint8_t*, size_t);

struct Target {
    const char* Folder;
    CaseFn Run;
    std::vector<NamedBytes> (*Seeds)();
};

const Target kTargets[] = {
    {"read", RunReadCase, ReadSeeds},
    {"decoders", RunDecoderCase, DecoderSeeds},
    {"store", RunStoreCase, StoreSeeds},
    {"round_trip", RunRoundTripCase, RoundTripSeeds},
    {"inflate", RunInflateCase, InflateSeeds},
    {"inflate_differential", RunInflateDifferentialCase, InflateSeeds},
};

std::vector<NamedBytes> StoredFindings(const char* folder) {
    std::vector<NamedBytes> inputs;
    const char* source = std::getenv("VORTIFF_SOURCE_DIR");
    if (source == nullptr) return inputs;
    fs::path dir = fs::path(source) / "tests" / "data" / "fuzz-regressions" / folder;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        inputs.push_back({entry.path().filename().string(), bytes});
    }
    return inputs;
}

void Replay(const Target& target, const std::vector<NamedBytes>& inputs) {
    for (const NamedBytes& input : inputs) {
        EXPECT_EQ("", target.Run(input.Bytes.data(), input.Bytes.size())) << target.Folder << "/" << input.Name;
    }
}

}  // namespace

TEST(FuzzRegressions, StoredFindingsStayFixed) {
    ASSERT_NE(nullptr, std::getenv("VORTIFF_SOURCE_DIR")) << "ctest sets VORTIFF_SOURCE_DIR";
    for (const Target& target : kTargets) Replay(target, StoredFindings(target.Folder));
}

TEST(FuzzRegressions, SeedCorpusRunsClean) {
    for (const Target& target : kTargets) {
        std::vector<NamedBytes> seeds = target.Seeds();
        EXPECT_FALSE(seeds.empty()) << target.Folder;
        Replay(target, seeds);
    }
}

// The cases themselves must turn any bytes into a call sequence: the empty
// input and a short one run too.
TEST(FuzzRegressions, DegenerateInputsRunClean) {
    const uint8_t bytes[3] = {0xFF, 0x00, 0x7F};
    for (const Target& target : kTargets) {
        EXPECT_EQ("", target.Run(nullptr, 0)) << target.Folder;
        EXPECT_EQ("", target.Run(bytes, sizeof bytes)) << target.Folder;
    }
}
