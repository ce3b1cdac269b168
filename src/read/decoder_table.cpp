#include "read/decoder_table.h"

#include "core/module_state.h"
#include "read/lzw_strip_source.h"
#include "read/packbits_strip_source.h"
#include "read/reader_state.h"
#include "read/strip_input.h"
#include "tiff/tiff_codes.h"

namespace {

// Uncompressed strips are their own stream: the strip input's bits, and
// strips opened at a row's offset instead of notes.
const DecoderRow Decoders[] = {
    {CompressionNone, StatusOk, ReadBits, TakeRawBytes, &Reader.StripInput.PendingBitCount, nullptr, nullptr, nullptr},
    {CompressionLzw, StatusOk, ReadLzwBits, TakeLzwBytes, &Reader.Decoded.PendingBitCount, StartLzwStrip, NoteLzwState,
     RestoreLzwState},
    {CompressionPackBits, StatusOk, ReadPackBitsBits, TakePackBitsBytes, &Reader.Decoded.PendingBitCount,
     StartPackBitsStrip, NotePackBitsState, RestorePackBitsState},
    {CompressionHuffman, StatusUnsupported, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
};

}  // namespace

const DecoderRow* FindDecoder(uint16_t compression) {
    for (const DecoderRow& row : Decoders) {
        if (row.Compression == compression) return &row;
    }
    return nullptr;
}
