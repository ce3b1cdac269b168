// PackBits (compression 32773) as a raw decoder: a function over its record,
// the strip's next bytes and room for decoded bytes (tiff/byte_span.h). It
// keeps the run under way in its record, so a stream may be handed over in
// spans cut anywhere; the strip input's row for it is
// read/packbits_strip_source.h.
#pragma once
#include <cstdint>

#include "tiff/byte_span.h"

struct PackBitsDecoderRecord {
    uint16_t RunLeft;  // decoded bytes still to come from the current run; 0: read a header
    uint16_t RunByte;  // the byte of a replicate run, LiteralRun, or RunByteDue
};

constexpr uint16_t LiteralRun = 0xFFFF;
// A replicate run whose header ended the last span: its byte comes first.
constexpr uint16_t RunByteDue = 0xFFFE;

void ResetPackBitsDecoder(PackBitsDecoderRecord& d);
// Decodes from in into out until out is full or in is used up (every byte of
// in consumed, the last header's state kept). Headers are read only while
// out has room, so a full out leaves the next run's header unread. Bytes of
// out past Produced may be overwritten. PackBits has no damaged streams and
// no end of its own: Status is always StatusOk and Ended 0.
CodecStep DecodePackBits(PackBitsDecoderRecord& d, ByteSpan in, OutSpan out);
