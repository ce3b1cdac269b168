// Every compression's outcome, one row each: the decoder row delivery reads
// a strip through and how band reads note and restore its state, or the
// status of a file that uses it. Adding a compression is a raw decoder of
// its own (read/packbits_decoder.h has the shape), its glue over the strip
// input (read/strip_decoding.h; read/packbits_strip_source.cpp is one) and
// one row in decoder_table.cpp.
#pragma once
#include <cstdint>

#include "read/decoder_note.h"

typedef uint32_t (*BitSourceFn)(uint32_t n);
typedef bool (*ByteSourceFn)(uint8_t* dst, uint32_t n);

struct DecoderRow {
    uint16_t Compression;
    // 0: decoded by the functions below; else the status of a file that uses
    // it (a compression the reader knows but does not deliver).
    uint8_t Refused;
    // 1: refused while the description is checked, before the sizes are
    // planned (the fax compressions); 0: when the call is planned.
    uint8_t RefusedEarly;
    // 1: the compression defines horizontal differencing (LZW, Deflate), which
    // the sample stage undoes in 16-bit samples; with any other such samples
    // are read as stored, as libtiff reads them.
    uint8_t Differences;
    // The next n bits (1 to 32) of the decoded strip, first bit highest.
    BitSourceFn Bits;
    // The same stream in whole bytes, usable while *Pending is 0.
    ByteSourceFn Bytes;
    const uint8_t* Pending;
    // A strip begins (strip is the index after it, as the strip input counts):
    // the decoder starts afresh. Null: nothing to reset.
    void (*StripBegins)(uint32_t strip);
    // The decoder's state at the start of the current row into a note; false
    // when no note can hold it. Null: the decoder takes no notes.
    bool (*Note)(DecoderCheckpoint& note);
    // Opens strip `strip` and brings the decoder back to the noted state,
    // where row rowsAbove of the strip begins. False when that fails with no
    // status (the strip is then started afresh).
    bool (*Restore)(const DecoderCheckpoint& note, uint32_t strip, uint32_t rowsAbove);
    // Bytes of state a note keeps beyond its fixed fields (in Saved); 0: none.
    uint32_t NoteBytes;
    // The current strip's last row is decoded. Null: nothing to do.
    void (*StripRowsDone)();
};

// The row of a compression; for one the reader does not know, a row that
// refuses it (status 5) when the call is planned.
const DecoderRow* FindDecoder(uint16_t compression);
