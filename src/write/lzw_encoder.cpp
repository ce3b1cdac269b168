// TIFF LZW encoding with the string table kept as an open-addressed hash.
//
// Every code from 258 up extends the string of a parent code by one
// character. The table maps (parent, character) to that code through
// LzwSlotCount slots: a string's home slot mixes the two, and a taken slot
// sends the search on by SearchStep slots. A slot holds the string's key, the
// parent in bits 20 to 31 and the character in bits 12 to 19, with the code
// in bits 0 to 11, so one load and one XOR with the key looked for give the
// code itself when the slot is the string's (a value below 4,096) and a
// larger value for any other; an empty slot (all ones) matches no key, for
// no parent reaches 4,095. Entries are never removed while a table lives,
// so the search ends at the first empty slot. The table holds at most 3,836
// strings, under an eighth of the slots.
//
// The table is never cleared as a whole: SlotOfCode remembers where each code
// went, and a reset empties those slots alone, so that a strip of a few bytes
// costs a few stores.
//
// The code stream and its early change: src/read/lzw_format.md. This
// encoder widens when its next code reaches 512, 1024 and 2048, and sends a
// Clear in 12 bits when the next code reaches 4094, so no code above 4093 is
// ever used and a decoder never needs 13 bits.
//
// Between calls (pieces of one strip) a stream keeps its table, width,
// pending string and the 0 to 7 bits of a byte not yet complete in OutBits.
#include "write/lzw_encoder.h"

#include <cstring>

#include "core/module_state.h"
#include "write/output_file.h"
#include "write/writer_state.h"

namespace {

// The next code at which a Clear goes out, so that no code above 4093 is used.
constexpr uint16_t TableFullCode = 4094;
constexpr uint32_t EmptySlot = 0xFFFFFFFF;
constexpr uint32_t SlotMask = LzwSlotCount - 1;
// Odd, so the search visits every slot; a quarter of the table, so that the
// children of neighbouring parents, whose home slots lie close together, do
// not queue behind one another.
constexpr uint32_t SearchStep = 8197;

// The character's parts of a string's key and home slot, one load each. The
// home slot is the parent XOR the character's mix, both below 32,768, so it
// takes one operation between one load and the next and needs no mask; the
// mix is the top 15 bits of a multiplication by an odd constant, which
// spreads neighbouring characters over the whole table.
struct CharacterParts {
    uint32_t Key[256];
    uint32_t Mix[256];
};

constexpr CharacterParts MakeCharacterParts() {
    CharacterParts parts{};
    for (uint32_t c = 0; c < 256; c++) {
        parts.Key[c] = c << 12;
        parts.Mix[c] = (c * 0x9E3779B1u) >> 17;
    }
    return parts;
}

constexpr CharacterParts Characters = MakeCharacterParts();
static_assert(LzwSlotCount == 32768 && LzwTableSize <= 4096, "home slots are 15 bits, codes 12");

// The bit accumulator and buffer fill while a call runs, kept in locals and
// written back to the record once. Bits holds Count pending bits,
// right-aligned (above them, bits already sent): fewer than 8 between codes,
// since every code moves the complete bytes on, so a 12-bit code always
// fits.
struct CodeSink {
    uint32_t Bits;
    uint32_t Count;
    uint32_t Fill;
};

CodeSink LoadSink(const LzwEncoderRecord& e) {
    uint32_t count = e.OutBitCount;
    return {count != 0 ? static_cast<uint32_t>(e.OutBits >> (8 - count)) : 0, count, e.OutFill};
}

void StoreSink(LzwEncoderRecord& e, const CodeSink& sink) {
    uint32_t count = sink.Count;
    e.OutBits = static_cast<uint8_t>(count != 0 ? sink.Bits << (8 - count) : 0);
    e.OutBitCount = static_cast<uint8_t>(count);
    e.OutFill = static_cast<uint16_t>(sink.Fill);
}

// Hands on a full buffer once the fill reaches it, and moves the bytes
// past it to its start; false when the write failed (status 2 is set).
bool FlushIfFull(LzwEncoderRecord& e, CodeSink& sink) {
    if (sink.Fill < OutBufferSize) return true;
    e.FullWrites++;
    if (!e.Output(e.OutBuffer, OutBufferSize)) return false;
    sink.Fill -= OutBufferSize;
    std::memcpy(e.OutBuffer, e.OutBuffer + OutBufferSize, sink.Fill);
    return true;
}

// Emits one code into the buffer, which has room (see RunRoom), with no
// branch: a branch on whether a byte is complete would be a coin toss per
// code. The next four bytes always get the pending bits, top-aligned; the
// fill moves on by the complete ones.
inline void Emit(LzwEncoderRecord& e, CodeSink& sink, uint32_t code, uint32_t width) {
    sink.Bits = (sink.Bits << width) | code;
    sink.Count += width;
    uint32_t top = sink.Bits << (32 - sink.Count);
    uint8_t* at = e.OutBuffer + sink.Fill;
    at[0] = static_cast<uint8_t>(top >> 24);
    at[1] = static_cast<uint8_t>(top >> 16);
    at[2] = static_cast<uint8_t>(top >> 8);
    at[3] = static_cast<uint8_t>(top);
    sink.Fill += sink.Count >> 3;
    sink.Count &= 7;
}

// The input bytes whose codes surely fit behind fill: a byte sends at most
// one code of at most 12 bits, a Clear comes once per 3,836 codes, fewer
// than 8 bits are pending and a code stores four bytes ahead, so two bytes
// of room per input byte and eight more cover them. At least (OutBufferSlack - 8) / 2 below a full
// buffer.
inline uint32_t RunRoom(uint32_t fill) { return (OutBufferSize + OutBufferSlack - 8 - fill) / 2; }
static_assert(OutBufferSlack >= 64, "runs of input are not too short");

// Empties the slots of codes 258 to nextCode - 1: the table is empty again.
void EmptyTable(LzwEncoderRecord& e, uint32_t nextCode) {
    uint32_t code = LzwFirstCode;
    for (; code + 1 < nextCode; code += 2) {
        e.Slots[e.SlotOfCode[code]] = EmptySlot;
        e.Slots[e.SlotOfCode[code + 1]] = EmptySlot;
    }
    if (code < nextCode) e.Slots[e.SlotOfCode[code]] = EmptySlot;
}

// One more code is in use; the width grows when the next code needs it.
inline void GrowTable(uint32_t& nextCode, uint32_t& width) {
    nextCode++;
    if (nextCode == (1u << width)) width++;
}

void OpenStream(LzwEncoderRecord& e, CodeSink& sink) {
    e.CodeWidth = LzwMinWidth;
    e.NextCode = LzwFirstCode;
    Emit(e, sink, LzwClear, LzwMinWidth);
}

// The next code at which the width grows or, at 12 bits, the table is full.
inline uint32_t CodeLimit(uint32_t width) { return width < 12 ? 1u << width : TableFullCode; }

// Walks on from a slot taken by another string to the slot of key, whose
// code it returns, or to the empty slot that ends the search, in slot, where
// it returns LzwTableSize.
inline uint32_t SearchOn(const LzwEncoderRecord& e, uint32_t key, uintptr_t& slot) {
    for (;;) {
        slot = (slot + SearchStep) & SlotMask;
        uint32_t held = e.Slots[slot];
        if ((held ^ key) < LzwTableSize) return held ^ key;
        if (held == EmptySlot) return LzwTableSize;
    }
}

// The hot loop over a run of input whose codes fit in the buffer, so that
// nothing in it calls out: per byte one load of the string's home slot and
// a compare; only a slot taken by another string walks on. A miss sends the
// pending string's code and adds the string to the table in the empty slot
// the search ended at.
// The table state lives in locals and goes back to the record once.
void CompressRun(LzwEncoderRecord& e, CodeSink& result, const uint8_t* in, const uint8_t* end) {
    CodeSink sink = result;
    uint32_t prefix = e.Prefix;
    uint32_t nextCode = e.NextCode;
    uint32_t width = e.CodeWidth;
    uint32_t limit = CodeLimit(width);
    for (;;) {
        uint32_t key, held;
        uintptr_t slot;
        for (;;) {  // the pending string grows while the table has it
            if (in == end) goto done;
            uint32_t c = *in++;
            key = (prefix << 20) | Characters.Key[c];
            slot = prefix ^ Characters.Mix[c];
            held = e.Slots[slot];
            if (__builtin_expect((held ^ key) >= LzwTableSize, 0)) break;  // strings grow more often than they end
            prefix = held ^ key;
        }
        if (held != EmptySlot) {
            uint32_t found = SearchOn(e, key, slot);
            if (found < LzwTableSize) {
                prefix = found;
                continue;
            }
        }
        Emit(e, sink, prefix, width);
        e.Slots[slot] = key | nextCode;
        e.SlotOfCode[nextCode] = static_cast<uint16_t>(slot);
        prefix = in[-1];
        if (++nextCode != limit) continue;
        if (nextCode == TableFullCode) {
            Emit(e, sink, LzwClear, width);
            EmptyTable(e, nextCode);
            width = LzwMinWidth;
            nextCode = LzwFirstCode;
        } else {
            width++;
        }
        limit = CodeLimit(width);
    }
done:
    e.Prefix = static_cast<uint16_t>(prefix);
    e.NextCode = static_cast<uint16_t>(nextCode);
    e.CodeWidth = static_cast<uint8_t>(width);
    result = sink;
}

// Compresses count bytes in runs, handing on each full buffer between runs;
// false once a write has failed.
bool CompressBytes(LzwEncoderRecord& e, CodeSink& sink, const uint8_t* in, uint32_t count) {
    const uint8_t* end = in + count;
    if (e.Prefix == LzwNoCode) e.Prefix = *in++;
    while (in != end) {
        uint32_t run = RunRoom(sink.Fill);
        if (run > static_cast<uint32_t>(end - in)) run = static_cast<uint32_t>(end - in);
        CompressRun(e, sink, in, in + run);
        in += run;
        if (!FlushIfFull(e, sink)) return false;
    }
    return true;
}

// Sends the pending string and End-of-Information, then zero bits up to the
// byte boundary.
void CloseStream(LzwEncoderRecord& e, CodeSink& sink) {
    uint32_t nextCode = e.NextCode;
    uint32_t width = e.CodeWidth;
    if (e.Prefix != LzwNoCode) {
        Emit(e, sink, e.Prefix, width);
        GrowTable(nextCode, width);
    }
    Emit(e, sink, LzwEnd, width);
    uint32_t partial = sink.Count % 8;
    if (partial != 0) Emit(e, sink, 0, 8 - partial);
}

}  // namespace

void ResetEncoder(LzwEncoderRecord& e, EncodedOutputFn output) {
    e.Output = output;
    e.OutBits = 0;
    e.OutBitCount = 0;
    e.Prefix = LzwNoCode;
    e.CodeWidth = LzwMinWidth;
    e.NextCode = LzwFirstCode;
    // Once per image: a stream abandoned after a failed write left its codes.
    std::memset(e.Slots, 0xFF, sizeof e.Slots);
}

uint16_t LzwCompress(LzwEncoderRecord& e, const uint8_t* in, uint16_t count, bool finish) {
    e.OutFill = 0;
    e.FullWrites = 0;
    CodeSink sink = LoadSink(e);
    if (count != 0 && e.Prefix == LzwNoCode) OpenStream(e, sink);
    if (StatusCode == StatusOk && count != 0) CompressBytes(e, sink, in, count);
    if (finish && StatusCode == StatusOk) CloseStream(e, sink);
    if (finish) {
        EmptyTable(e, e.NextCode);
        e.CodeWidth = LzwMinWidth;
        e.Prefix = LzwNoCode;
        e.NextCode = LzwFirstCode;
    }
    if (StatusCode == StatusOk) FlushIfFull(e, sink);
    StoreSink(e, sink);
    uint16_t sent = static_cast<uint16_t>(e.FullWrites * OutBufferSize + e.OutFill);
    if (StatusCode == StatusOk && e.OutFill != 0) {
        e.Output(e.OutBuffer, e.OutFill);
        e.OutFill = 0;
    }
    return sent;
}

void StartLzwImage() { ResetEncoder(Writer.LzwEncoder, WriteOutput); }

uint16_t EncodeLzwStrip(uint16_t count, bool finish) {
    return LzwCompress(Writer.LzwEncoder, Writer.RawStrip, count, finish);
}
