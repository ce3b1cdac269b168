#include "read/directory_reader.h"

#include "core/module_state.h"
#include "platform/file.h"
#include "read/byte_order.h"
#include "read/entry_handler.h"
#include "read/entry_values.h"
#include "read/reader_state.h"
#include "tiff/tiff_codes.h"

namespace {

bool ReadExactly(uint8_t* dst, uint32_t n) {
    uint32_t got = 0;
    if (FileRead(Reader.InputFile, dst, n, &got) && got == n) return true;
    Fail(StatusShortTransfer);
    return false;
}

// The rest of a BigTIFF header: offset size 8, a zero word, an 8-byte IFD
// offset.
bool ReadBigHeader(uint64_t* ifdOffset) {
    uint8_t* b = Reader.StripBuffer;
    if (!ReadExactly(b + 8, 8)) return false;
    if (DecodeWord(b + 4) != BigOffsetSize || DecodeWord(b + 6) != 0) {
        Fail(StatusMalformed);
        return false;
    }
    Reader.BigTiff = 1;
    *ifdOffset = DecodeLong8(b + 8);
    return true;
}

bool ReadHeader(uint64_t* ifdOffset) {
    uint8_t* b = Reader.StripBuffer;
    Reader.BigTiff = 0;
    if (!ReadExactly(b, 8)) return false;
    if (b[0] == 'I' && b[1] == 'I') {
        Reader.LittleEndian = 1;
    } else if (b[0] == 'M' && b[1] == 'M') {
        Reader.LittleEndian = 0;
    } else {
        Fail(StatusMalformed);
        return false;
    }
    uint16_t version = DecodeWord(b + 2);
    if (version == VersionBig) {
        if (!ReadBigHeader(ifdOffset)) return false;
    } else if (version == VersionClassic) {
        *ifdOffset = DecodeLong(b + 4);
    } else {
        Fail(StatusMalformed);
        return false;
    }
    // The length bounds what the directory's tables can hold.
    uint64_t length = 0;
    if (!FileSize(Reader.InputFile, &length)) {
        Fail(StatusShortTransfer);
        return false;
    }
    Reader.FileLength = length;
    return true;
}

// The entry count: 2 bytes, 8 in BigTIFF.
bool ReadEntryCount(uint64_t* count) {
    uint8_t bytes[8];
    if (!ReadExactly(bytes, Reader.BigTiff ? 8 : 2)) return false;
    *count = Reader.BigTiff ? DecodeLong8(bytes) : DecodeWord(bytes);
    return true;
}

// Handles one batch of entries already in StripBuffer. Handlers that fetch
// values stored elsewhere move the file position, so it is put back after.
void HandleBatch(uint32_t entries) {
    uint64_t resume = 0;
    if (!FilePosition(Reader.InputFile, &resume)) {
        Fail(StatusShortTransfer);
        return;
    }
    for (uint32_t i = 0; i < entries; i++) HandleEntry(Reader.StripBuffer + i * EntrySize());
    if (!FileSeek(Reader.InputFile, resume)) Fail(StatusShortTransfer);
}

// Once a failure is set nothing later can change the status, so the batches
// after it are not read: a BigTIFF count near 2^64 costs no more than the
// file's length.
void ReadEntries(uint64_t remaining) {
    const uint32_t size = EntrySize();
    const uint32_t perBatch = StripBufferSize / size;  // 320 entries, 192 in BigTIFF
    while (remaining > 0 && StatusCode == StatusOk) {
        uint32_t batch = remaining < perBatch ? static_cast<uint32_t>(remaining) : perBatch;
        remaining -= batch;
        uint32_t got = 0;
        bool ok = FileRead(Reader.InputFile, Reader.StripBuffer, batch * size, &got);
        if (!ok || got != batch * size) return Fail(StatusShortTransfer);
        HandleBatch(batch);
    }
}

}  // namespace

void ResetDescription() {
    ImageDescription& d = Reader.Description;
    d = ImageDescription{};
    for (DotRangePair& pair : d.DotRange) pair = DotRangePair{0, 255};
    d.Predictor = 1;
    d.Photometric = PhotometricNotGiven;
}

bool ReadHeaderAndDirectory() {
    uint64_t ifdOffset = 0;
    if (!ReadHeader(&ifdOffset)) return false;
    if (!SeekInput(ifdOffset)) {
        Fail(StatusShortTransfer);
        return false;
    }
    uint64_t count = 0;
    if (!ReadEntryCount(&count)) return false;
    ResetDescription();
    Reader.ValueCursor = ValueCursorRecord{nullptr, 0};
    Reader.ColorMapPending = 0;
    ReadEntries(count);
    FetchColorMap();
    if (StatusCode == StatusOk) SpreadBitsPerSample();
    return true;
}
