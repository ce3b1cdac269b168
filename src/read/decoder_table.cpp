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
    {CompressionNone, StatusOk, 0, ReadBits, TakeRawBytes, &Reader.StripInput.PendingBitCount, nullptr, nullptr,
     nullptr},
    {CompressionLzw, StatusOk, 0, ReadLzwBits, TakeLzwBytes, &Reader.Decoded.PendingBitCount, StartLzwStrip,
     NoteLzwState, RestoreLzwState},
    {CompressionPackBits, StatusOk, 0, ReadPackBitsBits, TakePackBitsBytes, &Reader.Decoded.PendingBitCount,
     StartPackBitsStrip, NotePackBitsState, RestorePackBitsState},
    {CompressionHuffman, StatusUnsupported, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
    {CompressionGroup3, StatusGroup3Fax, 1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
    {CompressionGroup4, StatusGroup4Fax, 1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
};

const DecoderRow Unknown = {0, StatusMalformed, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

}  // namespace

const DecoderRow* FindDecoder(uint16_t compression) {
    for (const DecoderRow& row : Decoders) {
        if (row.Compression == compression) return &row;
    }
    return &Unknown;
}
