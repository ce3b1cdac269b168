#include "read/strip_codecs.h"

#include <new>

#include "read/deflate_decoder.h"
#include "read/lzw_decoder.h"
#include "read/old_lzw_decoder.h"
#include "read/packbits_decoder.h"
#include "tiff/tiff_codes.h"
#include "vortiff.h"

namespace {

template <typename Record>
void MakeRecord(void* record) {
    new (record) Record{};
}

template <typename Record, void (*ResetFn)(Record&)>
void ResetRecord(void* record) {
    ResetFn(*static_cast<Record*>(record));
}

template <typename Record, CodecStep (*StepFn)(Record&, ByteSpan, OutSpan)>
CodecStep StepRecord(void* record, ByteSpan in, OutSpan out) {
    return StepFn(*static_cast<Record*>(record), in, out);
}

template <typename Record, void (*ResetFn)(Record&), CodecStep (*StepFn)(Record&, ByteSpan, OutSpan)>
constexpr StripCodec CodecOf(uint16_t compression, uint8_t readsEnd, uint32_t leastBytes,
                             uint32_t leastBytesPerWorker) {
    return StripCodec{compression, static_cast<uint32_t>(sizeof(Record)), MakeRecord<Record>,
                      ResetRecord<Record, ResetFn>, StepRecord<Record, StepFn>, readsEnd, leastBytes,
                      leastBytesPerWorker};
}

// Workers decode LZW in the current bit order only: a strip whose first two
// bytes mark the old order fails there, and the calling thread, which reads
// both, decodes it the serial way.
struct WorkerLzwRecord {
    LzwDecoderRecord Lzw;
    uint8_t Begun;
};

void ResetWorkerLzw(WorkerLzwRecord& r) {
    ResetLzwDecoder(r.Lzw);
    r.Begun = 0;
}

CodecStep DecodeWorkerLzw(WorkerLzwRecord& r, ByteSpan in, OutSpan out) {
    if (r.Begun == 0) {
        if (in.Size == 0) return CodecStep{0, 0, StatusOk, 0};
        if (in.Size >= 2 && IsOldStyleLzw(in.Data)) return CodecStep{0, 0, StatusBadCodeStream, 0};
        r.Begun = 1;
    }
    return DecodeLzw(r.Lzw, in, out);
}

// LZW gains from 512 KiB on. Deflate decodes at under half LZW's pace and
// gains from 128 KiB on (twice the serial pace at 147 KiB); a worker per
// 64 KiB lies between one per 32 KiB, slower on 768 KiB reads, and one per
// 96 KiB, slower on reads of 150 to 200 KiB. PackBits decodes at about the
// pace of the copy out of a slot: workers measured 0.9 to 1.5 times its
// serial pace even on 200 MB reads, so they never start for it on their
// own (tests force them on).
constexpr uint32_t DeflateLeastBytes = 128 * 1024;
constexpr uint32_t DeflateLeastPerWorker = 64 * 1024;

const StripCodec Codecs[] = {
    CodecOf<WorkerLzwRecord, ResetWorkerLzw, DecodeWorkerLzw>(CompressionLzw, 0, 512 * 1024, 128 * 1024),
    CodecOf<PackBitsDecoderRecord, ResetPackBitsDecoder, DecodePackBits>(CompressionPackBits, 0, UINT32_MAX,
                                                                         UINT32_MAX),
    CodecOf<InflateRecord, ResetInflate, Inflate>(CompressionDeflate, 1, DeflateLeastBytes, DeflateLeastPerWorker),
    CodecOf<InflateRecord, ResetInflate, Inflate>(CompressionAdobeDeflate, 1, DeflateLeastBytes,
                                                  DeflateLeastPerWorker),
};

}  // namespace

const StripCodec* FindStripCodec(uint16_t compression) {
    for (const StripCodec& codec : Codecs) {
        if (codec.Compression == compression) return &codec;
    }
    return nullptr;
}
