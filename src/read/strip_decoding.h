// The strip input feeding a raw decoder (read/packbits_decoder.h and the
// like): the current strip's bytes go to the decoder in spans, from
// StripBuffer or, where it pays, from what the file layer already holds, and
// the decoded bytes come back as the byte and bit streams row delivery reads.
// A codec's row in the decoder table is these two templates over its record
// and step function, plus its notes.
#pragma once
#include <cstdint>

#include "core/module_state.h"
#include "platform/file.h"
#include "read/bit_pieces.h"
#include "read/reader_state.h"
#include "read/strip_input.h"
#include "tiff/byte_span.h"

// Requests of at least this many bytes decode straight out of the bytes the
// file layer holds once StripBuffer is used up (when a codec asks for it):
// the same bytes as loading them first, a copy fewer. Short rows, of which
// one loaded piece serves many, would each ask for a view of their own, at
// more cost than the copy. Not with FillOrder 2, whose bytes are reversed as
// they are loaded.
constexpr uint32_t DecodeInPlaceLeast = 1024;

// One step of the decoder over the file layer's held bytes; false when it
// holds none or the step is not worth it (nothing done).
template <typename Record, CodecStep (*Step)(Record&, ByteSpan, OutSpan)>
bool StepInPlace(Record& d, OutSpan out, CodecStep* step) {
    StripInputRecord& in = Reader.StripInput;
    if (out.Size < DecodeInPlaceLeast || in.StripRemaining == 0 || Reader.Description.FillOrder == 2) return false;
    const uint8_t* p = nullptr;
    uint32_t want = in.StripRemaining < UINT32_MAX ? static_cast<uint32_t>(in.StripRemaining) : UINT32_MAX;
    uint32_t have = FileViewBuffered(Reader.InputFile, &p, want);
    if (have == 0) return false;
    *step = Step(d, ByteSpan{p, have}, out);
    FileSkipBuffered(Reader.InputFile, static_cast<uint32_t>(step->Consumed));
    in.StripRemaining -= step->Consumed;
    return true;
}

// The next n decoded bytes of the strip into dst (decoded and dropped when
// dst is null). A damaged stream fails with the decoder's status; a stream
// that ends, or a strip whose bytes end, before n bytes came fails as the
// strip input does (6, or 2 when the file ended). False on failure.
template <typename Record, CodecStep (*Step)(Record&, ByteSpan, OutSpan), bool InPlace>
bool TakeDecodedBytes(Record& d, uint8_t* dst, uint32_t n) {
    StripInputRecord& in = Reader.StripInput;
    uint8_t sink[1024];
    while (n > 0) {
        // Nothing more once the call has failed: a decoder could go on
        // reading headers from its buffered bytes.
        if (StatusCode != StatusOk) return false;
        const OutSpan out = dst != nullptr ? OutSpan{dst, n} : OutSpan{sink, n < sizeof sink ? n : sizeof sink};
        CodecStep step;
        if (in.BufferRemaining != 0) {
            const uint32_t at = StripBufferSize - in.BufferRemaining;
            step = Step(d, ByteSpan{Reader.StripBuffer + at, in.BufferRemaining}, out);
            in.BufferRemaining = static_cast<uint16_t>(in.BufferRemaining - step.Consumed);
        } else if (!(InPlace && dst != nullptr && StepInPlace<Record, Step>(d, out, &step))) {
            // What the decoder holds (a run, a string) comes before new bytes.
            step = Step(d, ByteSpan{Reader.StripBuffer, 0}, out);
            if (step.Produced == 0 && step.Status == StatusOk && !step.Ended) {
                RefillStripBuffer();
                continue;
            }
        }
        if (dst != nullptr) dst += step.Produced;
        n -= static_cast<uint32_t>(step.Produced);
        if (step.Status != StatusOk) {
            Fail(step.Status);
            return false;
        }
        // What follows the stream's end is not data: the strip has no more.
        if (step.Ended) {
            EndStripData();
            // An ended stream gives nothing more: the strip's bytes are over.
            if (step.Produced == 0) {
                RefillStripBuffer();
                return false;
            }
        }
    }
    return true;
}

// The next n bits (1 to 32) of the decoded strip, first bit highest, the
// bits of a part-taken byte kept in Reader.Decoded. 0 after a failure.
template <typename Record, CodecStep (*Step)(Record&, ByteSpan, OutSpan)>
uint32_t ReadDecodedBits(Record& d, uint32_t n) {
    DecodedBitsRecord& bits = Reader.Decoded;
    return TakeBitPieces(bits.PendingBits, bits.PendingBitCount, n, [&d](uint32_t* byte) {
        uint8_t b = 0;
        if (!TakeDecodedBytes<Record, Step, false>(d, &b, 1)) return false;
        *byte = b;
        return true;
    });
}
