// The encoders, one row per compression the writer stores: how a strip's
// bytes in RawStrip reach the file. Adding a compression is an encoder of its
// own and one row in encoder_table.cpp.
#pragma once
#include <cstdint>

struct EncoderRow {
    uint16_t Compression;
    // The store modes that ask for it: this one for a complete image, and
    // this one plus 100 for an image in parts.
    uint8_t StoreMode;
    // Its bytes are the rows' bytes, so a file's size is known before any
    // row is written (and checked then).
    bool SizeKnownAhead;
    // A new image begins. Null: nothing to reset.
    void (*StartImage)();
    // Hands the first count bytes at StripBytes (RawStrip for an encoder
    // whose size is not known ahead) to the file, closing the
    // strip's stream when finish is set (count may be 0 then); returns the
    // bytes this call sent to the file.
    uint16_t (*EncodeStrip)(uint16_t count, bool finish);
};

// Modes from 100 leave the image open for more parts.
constexpr uint8_t KeepOpenModes = 100;

// The row a store mode asks for, or null for a mode that does not exist.
const EncoderRow* FindEncoderForMode(uint8_t mode);
