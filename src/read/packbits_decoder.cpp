// PackBits: a header byte h is followed by h + 1 literal bytes (h 0 to 127)
// or by one byte repeated 257 - h times (h 129 to 255); 128 is a no-op. The
// decoded stream runs on across rows and strips: only ResetStripInput
// restarts it, so a run may continue into the next row or strip.
#include "read/packbits_decoder.h"

#include "api/module_state.h"
#include "read/reader_state.h"

void ResetPackBitsDecoder() { Reader.PackBits = PackBitsDecoderRecord{}; }

namespace {

// The next decoded byte; meaningless once a status is set.
inline uint32_t NextDecodedByte() {
    PackBitsDecoderRecord& d = Reader.PackBits;
    while (d.RunLeft == 0) {
        // No further headers once the raw stream has failed: a tail of
        // no-op headers must not keep the loop going.
        if (StatusCode != StatusOk) return 0;
        uint32_t h = ReadBits(8);
        if (StatusCode != StatusOk) return 0;
        if (h < 128) {
            d.RunLeft = static_cast<uint16_t>(h + 1);
            d.RunByte = LiteralRun;
        } else if (h > 128) {
            d.RunLeft = static_cast<uint16_t>(257 - h);
            d.RunByte = static_cast<uint16_t>(ReadBits(8));
        }
    }
    d.RunLeft--;
    return d.RunByte == LiteralRun ? ReadBits(8) : d.RunByte;
}

}  // namespace

uint32_t ReadPackBitsBits(uint32_t n) {
    PackBitsDecoderRecord& d = Reader.PackBits;
    uint32_t pending = d.PendingBits;
    uint32_t count = d.PendingBitCount;
    if (count >= n) {
        d.PendingBits = static_cast<uint8_t>(pending << n);
        d.PendingBitCount = static_cast<uint8_t>(count - n);
        return pending >> (8 - n);
    }
    uint64_t result = count > 0 ? pending >> (8 - count) : 0;
    uint32_t need = n - count;
    while (need >= 8) {
        result = (result << 8) | NextDecodedByte();
        need -= 8;
    }
    if (need > 0) {
        uint32_t byte = NextDecodedByte();
        result = (result << need) | (byte >> (8 - need));
        d.PendingBits = static_cast<uint8_t>(byte << need);
        d.PendingBitCount = static_cast<uint8_t>(8 - need);
    } else {
        d.PendingBits = 0;
        d.PendingBitCount = 0;
    }
    return static_cast<uint32_t>(result);
}
