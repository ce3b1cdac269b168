#include "read/strip_codecs.h"

#include <new>

#include "read/lzw_decoder.h"
#include "read/packbits_decoder.h"
#include "tiff/tiff_codes.h"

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
constexpr StripCodec CodecOf(uint16_t compression) {
    return StripCodec{compression, static_cast<uint32_t>(sizeof(Record)), MakeRecord<Record>,
                      ResetRecord<Record, ResetFn>, StepRecord<Record, StepFn>};
}

const StripCodec Codecs[] = {
    CodecOf<LzwDecoderRecord, ResetLzwDecoder, DecodeLzw>(CompressionLzw),
    CodecOf<PackBitsDecoderRecord, ResetPackBitsDecoder, DecodePackBits>(CompressionPackBits),
};

}  // namespace

const StripCodec* FindStripCodec(uint16_t compression) {
    for (const StripCodec& codec : Codecs) {
        if (codec.Compression == compression) return &codec;
    }
    return nullptr;
}
