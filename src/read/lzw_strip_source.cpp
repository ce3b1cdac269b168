#include "read/lzw_strip_source.h"

#include "core/module_state.h"
#include "read/lzw_decoder.h"
#include "read/reader_state.h"
#include "read/strip_decoding.h"
#include "read/strip_input.h"

uint32_t ReadLzwBits(uint32_t n) { return ReadDecodedBits<LzwDecoderRecord, DecodeLzw>(ActiveLzw(), n); }

bool TakeLzwBytes(uint8_t* dst, uint32_t n) {
    return TakeDecodedBytes<LzwDecoderRecord, DecodeLzw, false>(ActiveLzw(), dst, n);
}

void StartLzwStrip(uint32_t) { ResetLzwDecoder(ActiveLzw()); }

bool NoteLzwState(DecoderCheckpoint& note) {
    const LzwDecoderRecord& d = ActiveLzw();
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
