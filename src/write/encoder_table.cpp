#include "write/encoder_table.h"

#include "tiff/tiff_codes.h"
#include "write/lzw_encoder.h"
#include "write/output_file.h"
#include "write/writer_state.h"

namespace {

// Uncompressed strips go out as they stand, from where they were built.
uint16_t WriteRawStrip(uint16_t count, bool) {
    if (count != 0) WriteOutput(Writer.StripBytes, count);
    return count;
}

const EncoderRow Encoders[] = {
    {CompressionNone, 0, true, nullptr, WriteRawStrip},
    {CompressionLzw, 1, false, StartLzwImage, EncodeLzwStrip},
};

}  // namespace

const EncoderRow* FindEncoderForMode(uint8_t mode) {
    uint8_t asked = mode >= KeepOpenModes ? static_cast<uint8_t>(mode - KeepOpenModes) : mode;
    for (const EncoderRow& row : Encoders) {
        if (row.StoreMode == asked) return &row;
    }
    return nullptr;
}
