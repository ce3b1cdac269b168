// The cases of a run: the input files libtiff writes first, the reads made of
// them, and the stores of synthetic bitmaps.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "bench_options.h"
#include "peer_files.h"

enum class ReadKind { Whole, Reduced, Window, Bands };

struct ReadCase {
    size_t File;  // index into CasePlan::Files
    ReadKind Kind;
    std::string Name;
};

struct StoreCase {
    TestImage Image;
    uint32_t Mode;  // 0 uncompressed, 1 LZW
    std::string Name;
};

struct CasePlan {
    std::vector<InputFile> Files;
    std::vector<ReadCase> Reads;
    std::vector<StoreCase> Stores;
};

constexpr int32_t ReducedFactor = 4;
constexpr size_t BandBufferBytes = 1 << 20;

// Every case the options select, input files named inside folder.
CasePlan PlanCases(const BenchOptions& options, const std::string& folder);

std::string FileLabel(const InputFile& file);
