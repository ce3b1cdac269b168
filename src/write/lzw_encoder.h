// The TIFF LZW encoder: compresses bytes into a code stream through its own
// 8,192-byte buffer, handing full buffers to its output function. Every
// function takes the encoder's record; the row functions at the end (those
// of the encoder table) work on the writer's own, Writer.LzwEncoder, over
// RawStrip and into the output file.
#pragma once
#include <cstdint>

#include "tiff/lzw_codes.h"

constexpr uint32_t OutBufferSize = 8192;
// Bytes leave the accumulator four at a time: up to three land past a full
// buffer before it is flushed.
constexpr uint32_t OutBufferSlack = 4;

// Writes n bytes on; false (with a status set) when they could not go.
typedef bool (*EncodedOutputFn)(const void* bytes, uint32_t n);

// One code of the string table: the last character of its string and the
// next code that extends the same parent string.
struct LzwNode {
    uint16_t NextSibling;
    uint8_t Suffix;
};

struct LzwEncoderRecord {
    uint8_t OutBits;      // pending bits, left-aligned, the rest zero
    uint8_t OutBitCount;  // 0 to 7
    uint8_t CodeWidth;
    uint16_t NextCode;
    uint16_t Prefix;      // the pending string's code; LzwNoCode: no stream open
    LzwNode Nodes[LzwTableSize];
    // The first child of a code from 258 up; its list starts empty when the
    // code is added.
    uint16_t FirstChild[LzwTableSize];
    // The first child of a one-character string whose Suffix / 4 is the
    // column: these strings gather most children, so they get 64 short
    // lists. Emptied when the table is cleared.
    uint16_t RootChild[256][64];
    // Bit c % 32 of a code's filter: one of its children may have a Suffix
    // of that value modulo 32 (a clear bit: none has). The filters of codes 0
    // to 255 are cleared with the table, a longer code's when it is added, so
    // no filter outlives its code.
    uint32_t ChildFilter[LzwTableSize];
    uint8_t OutBuffer[OutBufferSize + OutBufferSlack];
    uint16_t OutFill;
    uint32_t FullWrites;
    // Where full buffers go (the writer's output file for the writer's own
    // record); set by ResetEncoder.
    EncodedOutputFn Output;
};

// Closes any code stream: no pending bits, no pending string; later output
// goes to output.
void ResetEncoder(LzwEncoderRecord& e, EncodedOutputFn output);
// Empties every child list of the string table.
void ResetEncoderTable(LzwEncoderRecord& e);
// Compresses count bytes from in into the open code stream, opening one if
// needed; finish closes the stream. Returns the bytes this call sent on.
uint16_t LzwCompress(LzwEncoderRecord& e, const uint8_t* in, uint16_t count, bool finish);

// The encoder table's row, on Writer.LzwEncoder.
void StartLzwImage();
uint16_t EncodeLzwStrip(uint16_t count, bool finish);
