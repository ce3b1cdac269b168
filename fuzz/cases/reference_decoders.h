// Plain, slow models of the reader's strip stream and its three bit sources,
// written straight from the format rules, for differential fuzzing: the
// library's fast bit plumbing must give the same bytes and the same status.
// Each strip is a stream of its own.
#pragma once
#include <cstdint>
#include <vector>

// One strip as the reader can load it: the bytes the file holds of it, and
// whether the file ends before the strip does (status 2 after its bytes,
// else 6).
struct ModelStrip {
    std::vector<uint8_t> Bytes;
    bool ShortAfter = false;
};

struct ModelOutput {
    std::vector<uint8_t> Bytes;  // the decoded stream up to where it stopped
    uint8_t Status = 0;          // why it stopped: 2, 6 or 7
};

// The strip at offset with count bytes in a file of these bytes.
ModelStrip LoadModelStrip(const std::vector<uint8_t>& file, uint32_t offset, uint32_t count);

ModelOutput ModelRaw(const ModelStrip& strip);
ModelOutput ModelPackBits(const ModelStrip& strip);
// From an empty table: codes with no string in it are status 7.
ModelOutput ModelLzw(const ModelStrip& strip);
// The same before TIFF 6.0: codes from the least significant bit, the width
// growing one code later.
ModelOutput ModelOldLzw(const ModelStrip& strip);
