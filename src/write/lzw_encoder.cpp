// TIFF LZW encoding with the string table kept as child lists.
//
// Every code from 258 up extends the string of a parent code by one
// character, its Suffix. The codes that extend one string form a list that
// starts at FirstChild[parent] and runs through NextSibling; a one-character
// string, which gathers the most children, has 64 lists instead, by Suffix
// / 4, in RootChild, so that every list stays short. Beside them a 64-bit
// filter of its suffixes (bit c % 64 for a child of suffix c) says at once,
// for most bytes of a natural image, that the pending string has no child
// for the next byte; only a set bit walks a list, until the child is found
// or the list ends. A found code moves to the front of its list, so a run
// finds it first next time. The list order never changes which code matches
// (a string has at most one child per character), so the output is that of
// a plain newest-first walk. No hashing.
//
// Codes are packed most significant bit first. The width grows when the next
// code reaches 512, 1024 and 2048: the decoder's table runs one entry behind
// ours and widens at 511, 1023 and 2047, which is the same place in the
// stream (the "early change"). When the next code reaches 4094 a Clear code
// goes out in 12 bits and the table starts again, so no code above 4093 is
// ever used and the decoder never needs 13 bits.
//
// Between calls (pieces of one strip) a stream keeps its table, width,
// pending string and the 0 to 7 bits of a byte not yet complete in OutBits.
#include "write/lzw_encoder.h"

#include <cstring>

#include "core/module_state.h"
#include "tiff/big_endian.h"
#include "write/output_file.h"
#include "write/writer_state.h"

namespace {

// The next code at which a Clear goes out, so that no code above 4093 is used.
constexpr uint16_t TableFullCode = 4094;

// The bit accumulator and buffer fill while a call runs, kept in locals and
// written back to the record once. Bits holds Count pending bits,
// right-aligned; complete bytes leave four at a time while codes go in, and
// one at a time when the call drains them at its end.
struct CodeSink {
    uint64_t Bits;
    uint32_t Count;
    uint32_t Fill;
};

CodeSink LoadSink(const LzwEncoderRecord& e) {
    uint32_t count = e.OutBitCount;
    return {count != 0 ? static_cast<uint64_t>(e.OutBits >> (8 - count)) : 0, count, e.OutFill};
}

// After Drain fewer than 8 bits are pending; more only after a failed write,
// when the stream is abandoned anyway.
void StoreSink(LzwEncoderRecord& e, const CodeSink& sink) {
    uint32_t count = sink.Count < 8 ? sink.Count : 0;
    e.OutBits = static_cast<uint8_t>(count != 0 ? sink.Bits << (8 - count) : 0);
    e.OutBitCount = static_cast<uint8_t>(count);
    e.OutFill = static_cast<uint16_t>(sink.Fill);
}

// Writes the full buffer and moves the 0 to 3 bytes past it to its start;
// false when the write failed (status 2 is set).
// Takes the fill by value so that a caller's sink can stay in registers.
bool FlushFullBuffer(LzwEncoderRecord& e, uint32_t fill) {
    e.FullWrites++;
    if (!e.Output(e.OutBuffer, OutBufferSize)) return false;
    std::memcpy(e.OutBuffer, e.OutBuffer + OutBufferSize, fill - OutBufferSize);
    return true;
}

// Emits one code; false once a write has failed.
inline bool Emit(LzwEncoderRecord& e, CodeSink& sink, uint8_t* out, uint32_t code, uint32_t width) {
    sink.Bits = (sink.Bits << width) | code;
    sink.Count += width;
    if (sink.Count < 32) return true;
    sink.Count -= 32;
    uint32_t word = static_cast<uint32_t>(sink.Bits >> sink.Count);
    StoreBe32(out + sink.Fill, word);
    sink.Fill += 4;
    if (sink.Fill < OutBufferSize) return true;
    if (!FlushFullBuffer(e, sink.Fill)) return false;
    sink.Fill -= OutBufferSize;
    return true;
}

// Moves every complete pending byte into the buffer.
bool Drain(LzwEncoderRecord& e, CodeSink& sink, uint8_t* out) {
    while (sink.Count >= 8) {
        sink.Count -= 8;
        out[sink.Fill++] = static_cast<uint8_t>(sink.Bits >> sink.Count);
        if (sink.Fill < OutBufferSize) continue;
        if (!FlushFullBuffer(e, sink.Fill)) return false;
        sink.Fill = 0;
    }
    return true;
}

// One more code is in use; the width grows when the next code needs it.
inline void GrowTable(uint32_t& nextCode, uint32_t& width) {
    nextCode++;
    if (nextCode == (1u << width)) width++;
}

void OpenStream(LzwEncoderRecord& e, CodeSink& sink) {
    e.CodeWidth = LzwMinWidth;
    e.NextCode = LzwFirstCode;
    Emit(e, sink, e.OutBuffer, LzwClear, LzwMinWidth);
    ResetEncoderTable(e);
}

// The next code at which the width grows or, at 12 bits, the table is full.
inline uint32_t CodeLimit(uint32_t width) { return width < 12 ? 1u << width : TableFullCode; }

// Finds the child with suffix c on the list that starts at head, or LzwNoCode,
// and moves a found one to the front of the list, where runs find it first
// next time.
inline uint32_t FindChild(LzwNode* nodes, uint16_t& head, uint8_t c) {
    uint32_t first = head;
    if (first == LzwNoCode || nodes[first].Suffix == c) return first;
    uint32_t before = first;
    uint32_t found = nodes[before].NextSibling;
    while (found != LzwNoCode && nodes[found].Suffix != c) {
        before = found;
        found = nodes[found].NextSibling;
    }
    if (found == LzwNoCode) return LzwNoCode;
    nodes[before].NextSibling = nodes[found].NextSibling;
    nodes[found].NextSibling = static_cast<uint16_t>(first);
    head = static_cast<uint16_t>(found);
    return found;
}

// The hot loop: a filter test per byte, then for a set bit the child list,
// decide between a match and a miss, which sends a code and adds a table
// entry.
// The table state lives in locals and goes back to the record once.
void CompressBytes(LzwEncoderRecord& e, CodeSink& result, const uint8_t* in, uint32_t count) {
    CodeSink sink = result;
    LzwNode* nodes = e.Nodes;
    uint16_t* firstChild = e.FirstChild;
    uint16_t (*rootChild)[64] = e.RootChild;
    uint32_t* filters = e.ChildFilter;
    uint8_t* out = e.OutBuffer;
    uint32_t prefix = e.Prefix;
    uint32_t nextCode = e.NextCode;
    uint32_t width = e.CodeWidth;
    uint32_t limit = CodeLimit(width);
    const uint8_t* end = in + count;
    if (prefix == LzwNoCode) prefix = *in++;
    for (; in != end; in++) {
        uint8_t c = *in;
        uint32_t& filter = filters[prefix];
        uint32_t bit = 1u << (c & 31);
        uint16_t& head = prefix < 256 ? rootChild[prefix][c >> 2] : firstChild[prefix];
        if (filter & bit) {
            uint32_t child = FindChild(nodes, head, c);
            if (child != LzwNoCode) {
                prefix = child;
                continue;
            }
        }
        filter |= bit;
        if (!Emit(e, sink, out, prefix, width)) break;
        nodes[nextCode].Suffix = c;
        nodes[nextCode].NextSibling = head;
        head = static_cast<uint16_t>(nextCode);
        filters[nextCode] = 0;
        firstChild[nextCode] = LzwNoCode;
        prefix = c;
        if (++nextCode != limit) continue;
        if (nextCode == TableFullCode) {
            if (!Emit(e, sink, out, LzwClear, width)) break;
            width = LzwMinWidth;
            nextCode = LzwFirstCode;
            ResetEncoderTable(e);
        } else {
            width++;
        }
        limit = CodeLimit(width);
    }
    e.Prefix = static_cast<uint16_t>(prefix);
    e.NextCode = static_cast<uint16_t>(nextCode);
    e.CodeWidth = static_cast<uint8_t>(width);
    result = sink;
}

// Sends the pending string and End-of-Information, then zero bits up to the
// byte boundary.
void CloseStream(LzwEncoderRecord& e, CodeSink& sink) {
    uint32_t nextCode = e.NextCode;
    uint32_t width = e.CodeWidth;
    bool ok = true;
    if (e.Prefix != LzwNoCode) {
        ok = Emit(e, sink, e.OutBuffer, e.Prefix, width);
        GrowTable(nextCode, width);
    }
    if (ok) ok = Emit(e, sink, e.OutBuffer, LzwEnd, width);
    uint32_t partial = sink.Count % 8;
    if (ok && partial != 0) Emit(e, sink, e.OutBuffer, 0, 8 - partial);
}

}  // namespace

void ResetEncoder(LzwEncoderRecord& e, EncodedOutputFn output) {
    e.Output = output;
    e.OutBits = 0;
    e.OutBitCount = 0;
    e.Prefix = LzwNoCode;
    e.CodeWidth = LzwMinWidth;
    e.NextCode = LzwFirstCode;
}

void ResetEncoderTable(LzwEncoderRecord& e) {
    std::memset(e.RootChild, 0xFF, sizeof e.RootChild);
    std::memset(e.ChildFilter, 0, 256 * sizeof e.ChildFilter[0]);
}

uint16_t LzwCompress(LzwEncoderRecord& e, const uint8_t* in, uint16_t count, bool finish) {
    e.OutFill = 0;
    e.FullWrites = 0;
    CodeSink sink = LoadSink(e);
    if (count != 0 && e.Prefix == LzwNoCode) OpenStream(e, sink);
    if (StatusCode == StatusOk && count != 0) CompressBytes(e, sink, in, count);
    if (finish && StatusCode == StatusOk) CloseStream(e, sink);
    if (finish) {
        e.CodeWidth = LzwMinWidth;
        e.Prefix = LzwNoCode;
        e.NextCode = LzwFirstCode;
    }
    if (StatusCode == StatusOk) Drain(e, sink, e.OutBuffer);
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
