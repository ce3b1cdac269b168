#include "decoder_case.h"

#include <algorithm>

#include <memory>

#include "fuzz_input.h"
#include "read/bit_pieces.h"
#include "read/lzw_decoder.h"
#include "read/old_lzw_decoder.h"
#include "read/packbits_decoder.h"
#include "reference_decoders.h"
#include "tiff/byte_span.h"

namespace {

// Decoded bits of one strip beyond this end it: PackBits and LZW expand a
// few input bytes into many, and the bits past this point test nothing new.
constexpr uint64_t LargestOutputBits = 1ull << 17;

DecoderOptions DecodeOptions(const std::vector<uint8_t>& b) {
    DecoderOptions o;
    o.Kind = static_cast<DecoderKind>(b[0] % 4);
    o.Widths = b[1];
    o.StripCount = static_cast<uint8_t>(1 + b[2] % 8);
    for (int i = 0; i < 8; i++) o.Cuts[i] = b[3 + i];
    o.PastEnd = b[11];
    return o;
}

struct StripTable {
    uint64_t Offsets[8];
    uint64_t Counts[8];
};

// Consecutive strips sharing the data by Cuts; the last one takes the rest
// and reaches PastEnd bytes beyond it.
StripTable CutStrips(const DecoderOptions& o, uint32_t size) {
    StripTable t{};
    uint32_t at = 0;
    for (uint32_t i = 0; i < o.StripCount; i++) {
        uint32_t n = i + 1 == o.StripCount ? size - at + o.PastEnd : (size - at) * o.Cuts[i] / 255;
        t.Offsets[i] = at;
        t.Counts[i] = n;
        at += i + 1 == o.StripCount ? 0 : n;
    }
    return t;
}

// Requests as row delivery makes them: pixels of 1, 4, 8, 24 or 32 bits,
// pad bits of 1 to 7, odd widths between, and, on a byte boundary, runs of
// whole bytes taken or skipped at once (the fast row paths).
struct Request {
    uint32_t Bits;   // 0: a byte run
    uint32_t Bytes;  // bytes of a run
    bool Skip;       // a run dropped unseen (no destination)
};

class Requests {
public:
    explicit Requests(uint8_t seed) : state_(seed * 2654435761u + 1), bytes_(seed == 0) {}
    Request Next(bool byteAligned) {
        if (bytes_) return Request{8, 0, false};
        state_ = state_ * 1103515245u + 12345u;
        static const uint32_t common[8] = {1, 4, 8, 24, 32, 3, 7, 13};
        uint32_t r = state_ >> 16;
        if (byteAligned && r % 8 == 0) {
            uint32_t n = (r >> 3) % 4 == 0 ? 1 + (r >> 5) % 9000 : 1 + (r >> 5) % 64;
            return Request{0, n, (r >> 4) % 4 == 0};
        }
        return Request{r % 4 == 0 ? 1 + (r >> 2) % 32 : common[(r >> 2) % 8], 0, false};
    }

private:
    uint32_t state_;
    bool bytes_;
};

ModelOutput Model(DecoderKind kind, const ModelStrip& strip) {
    if (kind == DecoderKind::Lzw) return ModelLzw(strip);
    if (kind == DecoderKind::OldLzw) return ModelOldLzw(strip);
    return kind == DecoderKind::PackBits ? ModelPackBits(strip) : ModelRaw(strip);
}

uint32_t ModelBits(const std::vector<uint8_t>& bytes, uint64_t at, uint32_t n) {
    uint32_t v = 0;
    for (uint32_t i = 0; i < n; i++, at++) v = v << 1 | ((bytes[at / 8] >> (7 - at % 8)) & 1);
    return v;
}

// Input spans of 1 to 256 bytes, their sizes cycling through the cuts, so
// that codes, headers and runs are cut at every place.
class Spans {
public:
    Spans(const DecoderOptions& o, const std::vector<uint8_t>& bytes) : o_(o), bytes_(bytes) {}
    ByteSpan Next() const {
        size_t n = std::min<size_t>(1 + o_.Cuts[turn_ % 8] + (o_.PastEnd & 1) * 255u, bytes_.size() - at_);
        return ByteSpan{bytes_.data() + at_, n};
    }
    void Take(size_t n) {
        at_ += n;
        turn_++;
    }
    bool Empty() const { return at_ == bytes_.size(); }

private:
    const DecoderOptions& o_;
    const std::vector<uint8_t>& bytes_;
    size_t at_ = 0;
    uint32_t turn_ = 0;
};

// The bytes of a request: a bit request of n bits asks for its bytes.
size_t RequestBytes(const Request& q) { return q.Bits > 0 ? (q.Bits + 7) / 8 : q.Bytes; }

// One strip's bytes through a raw decoder, span by span, compared with the
// model as it goes. The strip's bytes running out (the model's 2 or 6) and
// the stream's own end are both where the decoder stops with no status.
template <typename Record, typename Step>
std::string CompareRaw(Record& d, Step step, const std::vector<uint8_t>& in, const ModelOutput& want,
                       Requests& requests, const DecoderOptions& o) {
    Spans spans(o, in);
    std::vector<uint8_t> room;
    size_t at = 0;
    while (8ull * at < LargestOutputBits) {
        const size_t wantBytes = RequestBytes(requests.Next(true));
        room.assign(wantBytes, 0);
        const ByteSpan span = spans.Next();
        CodecStep s = step(d, span, OutSpan{room.data(), room.size()});
        if (s.Consumed > span.Size) return "consumed more than its span";
        if (s.Produced > room.size()) return "produced more than its room";
        if (at + s.Produced > want.Bytes.size()) return "delivered bytes beyond where the model stops";
        if (!std::equal(room.begin(), room.begin() + static_cast<ptrdiff_t>(s.Produced),
                        want.Bytes.begin() + static_cast<ptrdiff_t>(at))) {
            return "bytes differ from decoded byte " + std::to_string(at);
        }
        at += s.Produced;
        spans.Take(s.Consumed);
        if (s.Status != 0) {
            if (s.Status != want.Status) return "status " + std::to_string(s.Status) + ", the model stops with " + std::to_string(want.Status);
            return at == want.Bytes.size() ? "" : "stopped before the model";
        }
        if (s.Ended || (s.Produced < room.size() && spans.Empty())) {
            if (want.Status == 7) return "stopped where the model finds a damaged code";
            return at == want.Bytes.size() ? "" : "stopped with bytes still decodable";
        }
        if (s.Produced < room.size() && s.Consumed < span.Size) return "stopped short with input left";
    }
    return "";
}

// The plain stream's bits through the bit pieces that every bit source uses.
std::string CompareBits(const std::vector<uint8_t>& in, const ModelOutput& want, Requests& requests) {
    uint8_t pending = 0;
    uint8_t count = 0;
    size_t next = 0;
    uint64_t at = 0;
    const uint64_t have = 8ull * want.Bytes.size();
    while (at < LargestOutputBits) {
        Request q = requests.Next(at % 8 == 0);
        const uint32_t n = q.Bits > 0 ? q.Bits : 8;
        bool ok = true;
        uint32_t got = TakeBitPieces(pending, count, n, [&](uint32_t* byte) {
            if (next == in.size()) return ok = false;
            *byte = in[next++];
            return true;
        });
        if (!ok) return at + n > have ? "" : "stopped with bits still decodable";
        if (at + n > have) return "delivered bits beyond where the model stops";
        if (got != ModelBits(want.Bytes, at, n)) return "bits differ at decoded bit " + std::to_string(at);
        at += n;
    }
    return "";
}

// Strips decoded in turn, each from a fresh start of the same record: each
// must decode as its model does, whatever the strip before it left behind.
std::string RunRaw(const DecoderOptions& o, const std::vector<uint8_t>& data) {
    StripTable table = CutStrips(o, static_cast<uint32_t>(data.size()));
    Requests requests(o.Widths);
    auto lzw = std::make_unique<LzwDecoderRecord>();
    auto oldLzw = std::make_unique<OldLzwDecoderRecord>();
    PackBitsDecoderRecord packBits{};
    for (uint32_t i = 0; i < o.StripCount; i++) {
        ModelStrip strip = LoadModelStrip(data, static_cast<uint32_t>(table.Offsets[i]), static_cast<uint32_t>(table.Counts[i]));
        ModelOutput want = Model(o.Kind, strip);
        std::string verdict;
        if (o.Kind == DecoderKind::Lzw) {
            ResetLzwDecoder(*lzw);
            verdict = CompareRaw(*lzw, DecodeLzw, strip.Bytes, want, requests, o);
        } else if (o.Kind == DecoderKind::OldLzw) {
            ResetOldLzwDecoder(*oldLzw);
            verdict = CompareRaw(*oldLzw, DecodeOldLzw, strip.Bytes, want, requests, o);
        } else if (o.Kind == DecoderKind::PackBits) {
            ResetPackBitsDecoder(packBits);
            verdict = CompareRaw(packBits, DecodePackBits, strip.Bytes, want, requests, o);
        } else {
            verdict = CompareBits(strip.Bytes, want, requests);
        }
        if (!verdict.empty()) return "strip " + std::to_string(i) + ": " + verdict;
    }
    return "";
}

}  // namespace

std::vector<uint8_t> EncodeDecoderCase(const DecoderOptions& o, const std::vector<uint8_t>& data) {
    std::vector<uint8_t> out(DecoderOptionBytes + data.size());
    out[0] = static_cast<uint8_t>(o.Kind);
    out[1] = o.Widths;
    out[2] = static_cast<uint8_t>(o.StripCount - 1);
    for (size_t i = 0; i < 8; i++) out[3 + i] = o.Cuts[i];
    out[11] = o.PastEnd;
    std::copy(data.begin(), data.end(), out.begin() + DecoderOptionBytes);
    return out;
}

std::string RunDecoderCase(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    DecoderOptions options = DecodeOptions(input.Block(DecoderOptionBytes));
    return RunRaw(options, input.Rest());
}
