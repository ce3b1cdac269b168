// Writes the seed corpus of every fuzz target into a folder of its own
// under the folder given: read, decoders, store, round_trip, differential,
// inflate and inflate_differential.
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "seed_corpus.h"

namespace fs = std::filesystem;

namespace {

bool WriteCorpus(const fs::path& folder, const std::vector<NamedBytes>& seeds) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    for (const NamedBytes& seed : seeds) {
        std::ofstream out(folder / seed.Name, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(seed.Bytes.data()), static_cast<std::streamsize>(seed.Bytes.size()));
        if (!out) return false;
    }
    std::printf("%zu seeds in %s\n", seeds.size(), folder.string().c_str());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    fs::path root = argv[1];
    bool ok = WriteCorpus(root / "read", ReadSeeds()) && WriteCorpus(root / "decoders", DecoderSeeds()) &&
              WriteCorpus(root / "store", StoreSeeds()) && WriteCorpus(root / "round_trip", RoundTripSeeds()) &&
              WriteCorpus(root / "differential", DifferentialSeeds()) &&
              WriteCorpus(root / "inflate", InflateSeeds()) && WriteCorpus(root / "inflate_differential", InflateSeeds());
    return ok ? 0 : 1;
}
