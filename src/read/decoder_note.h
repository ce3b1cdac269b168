// A note of a decoder's state at the start of a row inside a strip, from
// which decoding can start again there (read/band_checkpoints.h). What its
// fields hold is the decoder's own business: each decoder says so beside its
// note and restore functions.
#pragma once
#include <cstdint>

struct DecoderCheckpoint {
    int64_t Row;        // the image row noted; -1: not yet
    uint64_t Position;  // where in the strip the decoder starts again
    uint16_t State[4];  // the rest of the decoder's state at the row
    // A decoder whose state does not fit State keeps it here: its row's
    // NoteBytes bytes, given by the table of notes; null for the others.
    uint8_t* Saved;
};
