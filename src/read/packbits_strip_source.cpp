#include "read/packbits_strip_source.h"

#include "read/packbits_decoder.h"
#include "read/reader_state.h"
#include "read/strip_decoding.h"

uint32_t ReadPackBitsBits(uint32_t n) { return ReadDecodedBits<PackBitsDecoderRecord, DecodePackBits>(Reader.PackBits, n); }

// Long requests decode where the file layer holds the bytes.
bool TakePackBitsBytes(uint8_t* dst, uint32_t n) {
    return TakeDecodedBytes<PackBitsDecoderRecord, DecodePackBits, true>(Reader.PackBits, dst, n);
}

void StartPackBitsStrip(uint32_t) { ResetPackBitsDecoder(Reader.PackBits); }

bool NotePackBitsState(DecoderCheckpoint& note) {
    const PackBitsDecoderRecord& d = Reader.PackBits;
    if (Reader.StripInput.PendingBitCount != 0 || Reader.Decoded.PendingBitCount != 0 || d.RunByte == RunByteDue) {
        return false;
    }
    note.Position = StripBytePosition();
    note.State[0] = d.RunLeft;
    note.State[1] = d.RunByte;
    return true;
}

bool RestorePackBitsState(const DecoderCheckpoint& note, uint32_t strip, uint32_t rowsAbove) {
    OpenStripAt(strip, static_cast<uint32_t>(note.Position), rowsAbove);
    Reader.PackBits.RunLeft = note.State[0];
    Reader.PackBits.RunByte = note.State[1];
    return true;
}
