#include "decoder_case.h"

#include <algorithm>

#include "case_checks.h"
#include "core/module_state.h"
#include "fuzz_input.h"
#include "platform/file.h"
#include "read/reader_state.h"
#include "read/row_plan.h"
#include "reference_decoders.h"
#include "scratch_file.h"
#include "tiff/tiff_codes.h"

namespace {

// Decoded bits of one strip beyond this end it: PackBits and LZW expand a
// few input bytes into many, and the bits past this point test nothing new.
constexpr uint64_t LargestOutputBits = 1ull << 17;

DecoderOptions DecodeOptions(const std::vector<uint8_t>& b) {
    DecoderOptions o;
    o.Kind = static_cast<DecoderKind>(b[0] % 3);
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

uint16_t CompressionOf(DecoderKind kind) {
    if (kind == DecoderKind::Lzw) return CompressionLzw;
    return kind == DecoderKind::PackBits ? CompressionPackBits : CompressionNone;
}

BitSourceFn SourceOf(DecoderKind kind) { return FindDecoder(CompressionOf(kind))->Bits; }

ByteSourceFn ByteSourceOf(DecoderKind kind) { return FindDecoder(CompressionOf(kind))->Bytes; }

ModelOutput Model(DecoderKind kind, const ModelStrip& strip) {
    if (kind == DecoderKind::Lzw) return ModelLzw(strip);
    return kind == DecoderKind::PackBits ? ModelPackBits(strip) : ModelRaw(strip);
}

uint32_t ModelBits(const std::vector<uint8_t>& bytes, uint64_t at, uint32_t n) {
    uint32_t v = 0;
    for (uint32_t i = 0; i < n; i++, at++) v = v << 1 | ((bytes[at / 8] >> (7 - at % 8)) & 1);
    return v;
}

std::string Stopped(const ModelOutput& want, uint64_t have, uint64_t at, uint64_t n) {
    if (StatusCode != want.Status) {
        return "status " + std::to_string(StatusCode) + ", the model stops with " + std::to_string(want.Status);
    }
    if (have - at >= n) return "stopped with " + std::to_string(have - at) + " bits still decodable";
    return "";
}

// Reads one strip's stream through the library and compares it with the
// model as it goes.
std::string Compare(const DecoderOptions& o, const ModelOutput& want, Requests& requests) {
    BitSourceFn bitSource = SourceOf(o.Kind);
    ByteSourceFn byteSource = ByteSourceOf(o.Kind);
    uint64_t have = want.Bytes.size() * 8ull;
    uint64_t at = 0;
    std::vector<uint8_t> run;
    while (at < LargestOutputBits) {
        Request q = requests.Next(at % 8 == 0);
        if (q.Bits > 0) {
            uint32_t got = bitSource(q.Bits);
            if (StatusCode != StatusOk) return Stopped(want, have, at, q.Bits);
            if (at + q.Bits > have) return "delivered bits beyond where the model stops";
            if (got != ModelBits(want.Bytes, at, q.Bits)) return "bits differ at decoded bit " + std::to_string(at);
            at += q.Bits;
            continue;
        }
        run.assign(q.Bytes, 0);
        bool ok = byteSource(q.Skip ? nullptr : run.data(), q.Bytes);
        if (ok != (StatusCode == StatusOk)) return "a byte run's answer disagrees with the status";
        if (!ok) return Stopped(want, have, at, 8ull * q.Bytes);
        if (at + 8ull * q.Bytes > have) return "delivered bytes beyond where the model stops";
        if (!q.Skip && !std::equal(run.begin(), run.end(), want.Bytes.begin() + static_cast<ptrdiff_t>(at / 8))) {
            return "bytes differ from decoded byte " + std::to_string(at / 8);
        }
        at += 8ull * q.Bytes;
    }
    return "";
}

// Strips of one row each, opened in turn as row delivery opens them: each
// must decode as its model does from a fresh start, whatever the strip
// before it left behind.
std::string RunOnFile(const DecoderOptions& o, const std::string& path, const std::vector<uint8_t>& data) {
    StripTable table = CutStrips(o, static_cast<uint32_t>(data.size()));
    if (!FileOpenRead(path.c_str(), &Reader.InputFile)) return "";
    ImageDescription& d = Reader.Description;
    d.StripCount = o.StripCount;
    d.StripOffsets = table.Offsets;
    d.StripByteCounts = table.Counts;
    d.RowsPerStrip = 1;
    d.ImageLength = o.StripCount;
    Reader.Decoder = FindDecoder(CompressionOf(o.Kind));
    ResetStripInput();
    Requests requests(o.Widths);
    std::string verdict;
    for (uint32_t i = 0; i < o.StripCount && verdict.empty(); i++) {
        StatusCode = StatusOk;
        BeginFileRow();
        if (StatusCode != StatusOk) {
            verdict = "strip " + std::to_string(i) + " did not open";
            break;
        }
        ModelOutput want = Model(o.Kind, LoadModelStrip(data, table.Offsets[i], table.Counts[i]));
        verdict = Compare(o, want, requests);
        if (!verdict.empty()) verdict = "strip " + std::to_string(i) + ": " + verdict;
    }
    FileClose(Reader.InputFile);
    // The tables are the case's own: the reader must never release them.
    d.StripOffsets = nullptr;
    d.StripByteCounts = nullptr;
    d.StripCount = 0;
    StatusCode = StatusOk;
    return verdict.empty() ? LeftOpen("after decoding") : verdict;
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
    std::vector<uint8_t> strips = input.Rest();
    std::string path = ScratchPath("strips.bin");
    if (!WriteScratch(path, strips)) return "";
    std::string verdict = RunOnFile(options, path, strips);
    RemoveScratch(path);
    return verdict;
}
