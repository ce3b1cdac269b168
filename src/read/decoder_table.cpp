#include "read/decoder_table.h"

#include "core/module_state.h"
#include "read/deflate_strip_source.h"
#include "read/lzw_strip_source.h"
#include "read/packbits_strip_source.h"
#include "read/reader_state.h"
#include "read/strip_input.h"
#include "tiff/tiff_codes.h"

namespace {

// Uncompressed strips are their own stream: the strip input's bits, and
// strips opened at a row's offset instead of notes.
const DecoderRow Decoders[] = {
    {CompressionNone, StatusOk, 0, 0, ReadBits, TakeRawBytes, &Reader.StripInput.PendingBitCount, nullptr, nullptr,
     nullptr, 0, nullptr},
    {CompressionLzw, StatusOk, 0, 1, ReadLzwBits, TakeLzwBytes, &Reader.Decoded.PendingBitCount, StartLzwStrip,
     NoteLzwState, RestoreLzwState, 0, nullptr},
    {CompressionPackBits, StatusOk, 0, 0, ReadPackBitsBits, TakePackBitsBytes, &Reader.Decoded.PendingBitCount,
     StartPackBitsStrip, NotePackBitsState, RestorePackBitsState, 0, nullptr},
    {CompressionDeflate, StatusOk, 0, 1, ReadDeflateBits, TakeDeflateBytes, &Reader.Decoded.PendingBitCount,
     StartDeflateStrip, NoteDeflateState, RestoreDeflateState, sizeof(InflateRecord), FinishDeflateStrip},
    {CompressionAdobeDeflate, StatusOk, 0, 1, ReadDeflateBits, TakeDeflateBytes, &Reader.Decoded.PendingBitCount,
     StartDeflateStrip, NoteDeflateState, RestoreDeflateState, sizeof(InflateRecord), FinishDeflateStrip},
    {CompressionHuffman, StatusUnsupported, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr},
    {CompressionGroup3, StatusGroup3Fax, 1, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr},
    {CompressionGroup4, StatusGroup4Fax, 1, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr},
};

const DecoderRow Unknown = {0, StatusMalformed, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr};

}  // namespace

const DecoderRow* FindDecoder(uint16_t compression) {
    for (const DecoderRow& row : Decoders) {
        if (row.Compression == compression) return &row;
    }
    return &Unknown;
}
