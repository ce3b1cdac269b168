// The command line of `vortiff read`.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Pixel buffers above this size make a read go in bands (and a store in parts).
const int64_t kDefaultMaxMemory = int64_t{64} << 20;

struct ReadRequest {
    std::string In;
    std::string Out;
    int32_t Reduction = 1;
    bool HasWindow = false;
    uint32_t Window[4] = {0, 0, 0, 0};  // first column, first row, last column, last row
    int64_t MaxMemory = kDefaultMaxMemory;
    bool Raw = false;
    bool Quiet = false;
};

// Returns "" or a usage error; *help is set for --help.
std::string ParseReadRequest(const std::vector<std::string>& args, ReadRequest* request, bool* help);
