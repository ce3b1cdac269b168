// Plain, slow models of the reader's strip stream and its three bit sources,
// written straight from the format rules, for differential fuzzing: the
// library's fast bit plumbing must give the same bytes and the same status.
#pragma once
#include <cstdint>
#include <vector>

#include "read/lzw_decoder.h"

// One strip as the reader can load it: the bytes of its complete pieces,
// and whether a piece after them came up short (status 2 there).
struct ModelStrip {
    std::vector<uint8_t> Bytes;
    bool ShortAfter = false;
};

struct ModelOutput {
    std::vector<uint8_t> Bytes;  // the decoded stream up to where it stopped
    uint8_t Status = 0;          // why it stopped: 2, 6 or 7
};

// The strip as RefillStripBuffer loads it from a file of these bytes:
// pieces of at most 3,840 bytes, a piece past the end of the file short.
ModelStrip LoadModelStrip(const std::vector<uint8_t>& file, uint32_t offset, uint32_t count);

ModelOutput ModelRaw(const std::vector<ModelStrip>& strips);
ModelOutput ModelPackBits(const std::vector<ModelStrip>& strips);
// decoder: the decoder as it stands before the run; its table (entries above
// NextCode keep what an earlier stream left in them, and such codes read it).
ModelOutput ModelLzw(const std::vector<ModelStrip>& strips, const LzwDecoderRecord& decoder);
