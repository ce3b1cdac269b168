// Unit-test fixture for the bit sources: a raw stream already loaded into
// StripBuffer with no strips to open, and the bits of a byte vector.
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/module_state.h"
#include "read/reader_state.h"

inline void LoadStream(const std::vector<uint8_t>& bytes) {
    StatusCode = StatusOk;
    Reader.Description.StripCount = 0;
    ResetStripInput();
    // Whichever decoder a test reads the stream through starts afresh.
    ResetPackBitsDecoder(Reader.PackBits);
    ResetLzwDecoder(Reader.Lzw);
    std::memcpy(Reader.StripBuffer + (StripBufferSize - bytes.size()), bytes.data(), bytes.size());
    Reader.StripInput.BufferRemaining = static_cast<uint16_t>(bytes.size());
}

// n bits of bytes from bit offset `bit`, most significant bit first.
inline uint32_t BitsAt(const std::vector<uint8_t>& bytes, size_t bit, uint32_t n) {
    uint32_t v = 0;
    for (size_t i = bit; i < bit + n; i++) v = (v << 1) | ((bytes[i / 8] >> (7 - i % 8)) & 1);
    return v;
}
