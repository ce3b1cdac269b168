// The TIFF LZW encoder: compresses bytes into a code stream through its own
// 8,192-byte buffer, handing full buffers to its output function. Every
// function takes the encoder's record; the row functions at the end (those
// of the encoder table) work on the writer's own, Writer.LzwEncoder, over
// RawStrip and into the output file.
#pragma once
#include <cstdint>

#include "tiff/lzw_codes.h"

constexpr uint32_t OutBufferSize = 8192;
// The buffer is flushed between runs of input, not per code: the codes of
// one run land past a full buffer before it is.
constexpr uint32_t OutBufferSlack = 256;

// Writes n bytes on; false (with a status set) when they could not go.
typedef bool (*EncodedOutputFn)(const void* bytes, uint32_t n);

// Slots of the string table's hash: eight times the table, so that a
// string's home slot is seldom taken by another and the search seldom walks
// on (a walk is a branch the processor cannot foretell, dearer than the
// cache misses of a table past the first-level cache).
constexpr uint32_t LzwSlotCount = 32768;

struct LzwEncoderRecord {
    uint8_t OutBits;      // pending bits, left-aligned, the rest zero
    uint8_t OutBitCount;  // 0 to 7
    uint8_t CodeWidth;
    uint16_t NextCode;
    uint16_t Prefix;      // the pending string's code; LzwNoCode: no stream open
    // The string table, open-addressed: a used slot holds a string's key
    // (its parent code and last character, in the top 20 bits) and its code
    // (in the low 12); every other slot is all ones. Holds exactly the codes
    // below NextCode of the open stream, none while no stream is open.
    uint32_t Slots[LzwSlotCount];
    // The slot of each code of the table, so that a reset empties the used
    // slots alone.
    uint16_t SlotOfCode[LzwTableSize];
    uint8_t OutBuffer[OutBufferSize + OutBufferSlack];
    uint16_t OutFill;
    uint32_t FullWrites;
    // Where full buffers go (the writer's output file for the writer's own
    // record); set by ResetEncoder.
    EncodedOutputFn Output;
};

// Closes any code stream: no pending bits, no pending string, an empty
// string table; later output goes to output.
void ResetEncoder(LzwEncoderRecord& e, EncodedOutputFn output);
// Compresses count bytes from in into the open code stream, opening one if
// needed; finish closes the stream. Returns the bytes this call sent on.
uint16_t LzwCompress(LzwEncoderRecord& e, const uint8_t* in, uint16_t count, bool finish);

// The encoder table's row, on Writer.LzwEncoder.
void StartLzwImage();
uint16_t EncodeLzwStrip(uint16_t count, bool finish);
