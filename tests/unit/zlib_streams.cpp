#include "zlib_streams.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <memory>

#include "read/deflate_decoder.h"

std::vector<uint8_t> ZlibCompress(const std::vector<uint8_t>& data, const ZlibSettings& s) {
    z_stream z{};
    deflateInit2(&z, s.Level, Z_DEFLATED, s.WindowBits, 8, s.Strategy);
    // A flush may end a block in fixed codes, which stretch incompressible
    // bytes by up to a ninth: room for that and the flush's own bytes.
    std::vector<uint8_t> out(deflateBound(&z, data.size()) + 64 +
                             (s.SyncEvery ? data.size() / 8 + 16 * (data.size() / s.SyncEvery + 1) : 0));
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    size_t at = 0;
    const size_t piece = s.SyncEvery ? s.SyncEvery : data.size();
    do {
        const size_t n = std::min(piece, data.size() - at);
        z.next_in = const_cast<Bytef*>(data.data() + at);
        z.avail_in = static_cast<uInt>(n);
        at += n;
        deflate(&z, at == data.size() ? Z_FINISH : Z_SYNC_FLUSH);
    } while (at < data.size());
    EXPECT_EQ(0u, z.avail_in) << "zlib's output did not fit";
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

InflateRun InflateInPieces(const std::vector<uint8_t>& in, size_t inPiece, size_t outPiece, size_t outLimit) {
    auto r = std::make_unique<InflateRecord>();
    ResetInflate(*r);
    InflateRun run{{}, 0, 0, 0};
    size_t inAt = 0;
    for (;;) {
        const size_t inSize = std::min(inPiece, in.size() - inAt);
        // Each piece in a block of its own, so that reads past it are caught.
        std::vector<uint8_t> inBlock(in.begin() + static_cast<ptrdiff_t>(inAt),
                                     in.begin() + static_cast<ptrdiff_t>(inAt + inSize));
        const size_t outSize = std::min(outPiece, outLimit - run.Output.size());
        std::unique_ptr<uint8_t[]> outBlock(new uint8_t[outSize ? outSize : 1]);
        const CodecStep step = Inflate(*r, ByteSpan{inBlock.data(), inSize}, OutSpan{outBlock.get(), outSize});
        run.Output.insert(run.Output.end(), outBlock.get(), outBlock.get() + step.Produced);
        inAt += step.Consumed;
        run.Consumed = inAt;
        run.Status = step.Status;
        run.Ended = step.Ended;
        if (step.Status != 0 || step.Ended) return run;
        // A call runs until it is stuck, so one that moved nothing ends the run.
        if (step.Consumed == 0 && step.Produced == 0) return run;
    }
}
