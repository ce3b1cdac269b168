// Unit-test fixture for the raw decoders: a whole stream fed to a decoder's
// own record in input spans of inPiece bytes, with room for outPiece bytes
// a step, as any source (the strip input, a fuzzer, a worker) may cut it.
#pragma once
#include <algorithm>
#include <cstdint>
#include <vector>

#include "tiff/byte_span.h"

struct RawDecodeResult {
    std::vector<uint8_t> Out;
    uint8_t Status = 0;
    bool Ended = false;
    size_t Consumed = 0;  // input bytes taken in all
};

// Stops at the stream's end, a status, `limit` decoded bytes, or when the
// input is used up and a step makes no progress.
template <typename Record, typename Step>
RawDecodeResult DecodeInPieces(Record& d, Step step, const std::vector<uint8_t>& in, size_t inPiece,
                               size_t outPiece, size_t limit) {
    RawDecodeResult r;
    std::vector<uint8_t> room(outPiece);
    size_t at = 0;
    while (r.Out.size() < limit) {
        const size_t give = std::min(inPiece, in.size() - at);
        const size_t want = std::min(outPiece, limit - r.Out.size());
        CodecStep s = step(d, ByteSpan{in.data() + at, give}, OutSpan{room.data(), want});
        at += s.Consumed;
        r.Out.insert(r.Out.end(), room.begin(), room.begin() + static_cast<std::ptrdiff_t>(s.Produced));
        if (s.Status != 0 || s.Ended) {
            r.Status = s.Status;
            r.Ended = s.Ended != 0;
            break;
        }
        if (s.Consumed == 0 && s.Produced == 0 && at == in.size()) break;
    }
    r.Consumed = at;
    return r;
}
