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
    bool ToStdout = false;  // OUT is "-"
    bool ForceBmp = false;  // OUT may have any name
};

// Whether a name ends in ".bmp", in any case.
bool HasBmpSuffix(const std::string& name);

// "" or a usage error: OUT must end in .bmp unless --force-bmp is given, so
// that a BMP never lands under another format's name; "-" is standard output.
std::string CheckOutputName(const ReadRequest& request);

// Returns "" or a usage error; *help is set for --help.
std::string ParseReadRequest(const std::vector<std::string>& args, ReadRequest* request, bool* help);
