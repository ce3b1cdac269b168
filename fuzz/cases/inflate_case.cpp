#include "inflate_case.h"

#include <zlib.h>

#include <memory>
#include <vector>

#include "read/deflate_decoder.h"

namespace {

constexpr size_t OutputLimit = 1 << 20;
const size_t PieceSizes[8] = {1, 2, 3, 7, 64, 300, 4096, OutputLimit};

struct Decoded {
    std::vector<uint8_t> Output;
    uint8_t Status = 0;
    uint8_t Ended = 0;
};

// Each piece in a block of its own size, so that the sanitizers see any
// access past it.
Decoded DecodeInPieces(const uint8_t* data, size_t size, size_t inPiece, size_t outPiece, std::string& verdict) {
    auto r = std::make_unique<InflateRecord>();
    ResetInflate(*r);
    Decoded d;
    size_t at = 0;
    while (d.Output.size() < OutputLimit) {
        const size_t inSize = std::min(inPiece, size - at);
        std::vector<uint8_t> in(data + at, data + at + inSize);
        const size_t outSize = std::min(outPiece, OutputLimit - d.Output.size());
        std::unique_ptr<uint8_t[]> out(new uint8_t[outSize]);
        const CodecStep step = Inflate(*r, ByteSpan{in.data(), inSize}, OutSpan{out.get(), outSize});
        if (step.Consumed > inSize || step.Produced > outSize) verdict = "a step took more than its spans held";
        if (step.Status != 0 && step.Status != 7) verdict = "a status other than 0 and 7";
        d.Output.insert(d.Output.end(), out.get(), out.get() + step.Produced);
        at += step.Consumed;
        d.Status = step.Status;
        d.Ended = step.Ended;
        if (step.Status != 0 || step.Ended || (step.Consumed == 0 && step.Produced == 0)) break;
    }
    return d;
}

}  // namespace

std::string RunInflateCase(const uint8_t* data, size_t size) {
    if (size == 0) return "";
    const size_t inPiece = PieceSizes[data[0] & 7], outPiece = PieceSizes[(data[0] >> 3) & 7];
    std::string verdict;
    const Decoded pieces = DecodeInPieces(data + 1, size - 1, inPiece, outPiece, verdict);
    const Decoded whole = DecodeInPieces(data + 1, size - 1, OutputLimit, OutputLimit, verdict);
    if (!verdict.empty()) return verdict;
    const size_t common = std::min(pieces.Output.size(), whole.Output.size());
    if (!std::equal(pieces.Output.begin(), pieces.Output.begin() + static_cast<ptrdiff_t>(common), whole.Output.begin()))
        return "pieces gave other bytes than one call";
    if (pieces.Output.size() < OutputLimit && whole.Output.size() < OutputLimit &&
        (pieces.Output.size() != whole.Output.size() || pieces.Status != whole.Status || pieces.Ended != whole.Ended))
        return "pieces ended otherwise than one call";
    return "";
}

std::string RunInflateDifferentialCase(const uint8_t* data, size_t size) {
    if (size == 0) return "";
    std::string verdict;
    const size_t inPiece = PieceSizes[data[0] & 7], outPiece = PieceSizes[(data[0] >> 3) & 7];
    const Decoded ours = DecodeInPieces(data + 1, size - 1, inPiece, outPiece, verdict);
    if (!verdict.empty()) return verdict;
    z_stream z{};
    inflateInit(&z);
    std::vector<uint8_t> theirs(OutputLimit);
    z.next_in = const_cast<Bytef*>(data + 1);
    z.avail_in = static_cast<uInt>(size - 1);
    z.next_out = theirs.data();
    z.avail_out = static_cast<uInt>(theirs.size());
    const int zr = inflate(&z, Z_FINISH);
    theirs.resize(z.total_out);
    inflateEnd(&z);
    if (theirs.size() >= OutputLimit || ours.Output.size() >= OutputLimit) return "";
    if (zr == Z_STREAM_END) {
        if (!ours.Ended || ours.Status != 0) return "zlib took a stream that the inflater did not";
        if (ours.Output != theirs) return "the inflater gave other bytes than zlib";
    } else if (zr == Z_DATA_ERROR || zr == Z_NEED_DICT) {
        if (ours.Status != 7) return "zlib refused a stream that the inflater took";
    } else if (ours.Status == 0 && !ours.Ended) {
        // Both wait for more input: the bytes so far must agree.
        if (ours.Output != theirs) return "a cut stream gave other bytes than zlib's";
    }
    return "";
}
