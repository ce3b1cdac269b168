#include "read/lzw_strip_source.h"

#include "core/module_state.h"
#include "read/lzw_decoder.h"
#include "read/old_lzw_decoder.h"
#include "read/reader_state.h"
#include "read/strip_decoding.h"
#include "read/strip_input.h"

namespace {

// A strip's bit order is known from its first two bytes: until they come,
// nothing is decoded. A strip of one byte is no old-style stream.
enum LzwStyle : uint8_t { StyleUnknown, StyleCurrent, StyleOld };

// The active plane's strip, in whichever bit order it was written. The
// record the strip input hands over is the style; the decoders are the
// plane's.
CodecStep DecodeLzwStrip(uint8_t& style, ByteSpan in, OutSpan out) {
    if (style == StyleUnknown) {
        if (in.Size == 0) return CodecStep{0, 0, StatusOk, 0};
        style = in.Size >= 2 && IsOldStyleLzw(in.Data) ? StyleOld : StyleCurrent;
        if (style == StyleOld) ResetOldLzwDecoder(Reader.OldLzw[Reader.Plane]);
    }
    if (style == StyleOld) return DecodeOldLzw(Reader.OldLzw[Reader.Plane], in, out);
    return DecodeLzw(ActiveLzw(), in, out);
}

uint8_t& ActiveStyle() { return Reader.LzwStyle[Reader.Plane]; }

}  // namespace

uint32_t ReadLzwBits(uint32_t n) { return ReadDecodedBits<uint8_t, DecodeLzwStrip>(ActiveStyle(), n); }

bool TakeLzwBytes(uint8_t* dst, uint32_t n) {
    return TakeDecodedBytes<uint8_t, DecodeLzwStrip, false>(ActiveStyle(), dst, n);
}

void StartLzwStrip(uint32_t) {
    ResetLzwDecoder(ActiveLzw());
    ActiveStyle() = StyleUnknown;
}

// Notes are of the current bit order's decoder; old-style strips take none
// and are decoded from their start.
bool NoteLzwState(DecoderCheckpoint& note) {
    const LzwDecoderRecord& d = ActiveLzw();
    if (ActiveStyle() != StyleCurrent) return false;
    if (d.PreviousCode == LzwNoCode || Reader.Decoded.PendingBitCount != 0) return false;
    note.Position = d.ClearBit;
    note.State[0] = d.NextCode;
    note.State[1] = d.StackCount;
    return true;
}

namespace {

// The replay reads its codes through the raw stream's bits; the bits of the
// byte it is part-way through go to the decoder, which reads on from there.
void HandOverRawBits(LzwDecoderRecord& d) {
    StripInputRecord& in = Reader.StripInput;
    const uint32_t count = in.PendingBitCount;
    d.CodeBit = StripBitPosition();
    d.InBits = count != 0 ? static_cast<uint32_t>(in.PendingBits) >> (8 - count) : 0;
    d.InBitCount = static_cast<uint8_t>(count);
    d.SkipBits = 0;
    in.PendingBits = 0;
    in.PendingBitCount = 0;
}

}  // namespace

// The table rebuilt from the codes after the last Clear, then the string
// under way expanded. False when the codes do not lead there (the file
// changed, or an unclean table).
bool RestoreLzwState(const DecoderCheckpoint& note, uint32_t strip, uint32_t rowsAbove) {
    LzwDecoderRecord& d = ActiveLzw();
    const uint16_t nextCode = note.State[0];
    const uint16_t stackCount = note.State[1];
    OpenStripAt(strip, static_cast<uint32_t>(note.Position / 8), rowsAbove);
    ActiveStyle() = StyleCurrent;  // notes are taken of such strips alone
    if (note.Position % 8 != 0) ReadBits(static_cast<uint32_t>(note.Position % 8));
    d.ClearBit = note.Position;
    uint8_t first[4096];
    for (;;) {
        if (StatusCode != StatusOk) return true;  // a failing read decides the call
        bool last = d.PreviousCode == LzwNoCode ? nextCode == LzwFirstCode : d.NextCode + 1u == nextCode;
        if (d.NextCode >= nextCode && d.PreviousCode != LzwNoCode) return false;
        uint32_t code = ReadBits(d.CodeWidth);
        if (StatusCode != StatusOk) return true;
        if (!last) {
            if (!ReplayLzwCode(d, static_cast<uint16_t>(code), first)) return false;
            continue;
        }
        d.CodeBit = StripBitPosition();
        const LzwCodeOutcome outcome = HandleLzwCode(d, static_cast<uint16_t>(code));
        if (outcome == LzwCodeOutcome::Damaged) {
            Fail(StatusBadCodeStream);
            return true;
        }
        if (outcome == LzwCodeOutcome::Ended) EndStripData();
        if (d.StackCount < stackCount || d.NextCode != nextCode) return false;
        d.StackCount = stackCount;
        HandOverRawBits(d);
        return true;
    }
}
