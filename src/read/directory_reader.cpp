#include "read/directory_reader.h"

#include "core/module_state.h"
#include "platform/file.h"
#include "read/byte_order.h"
#include "read/entry_handler.h"
#include "read/reader_state.h"

namespace {

constexpr uint32_t EntrySize = 12;
constexpr uint32_t EntriesPerBatch = StripBufferSize / EntrySize;  // 320

bool ReadExactly(uint8_t* dst, uint32_t n) {
    uint32_t got = 0;
    if (FileRead(Reader.InputFile, dst, n, &got) && got == n) return true;
    Fail(StatusShortTransfer);
    return false;
}

bool ReadHeader(uint32_t* ifdOffset) {
    uint8_t* b = Reader.StripBuffer;
    if (!ReadExactly(b, 8)) return false;
    if (b[0] == 'I' && b[1] == 'I') {
        Reader.LittleEndian = 1;
    } else if (b[0] == 'M' && b[1] == 'M') {
        Reader.LittleEndian = 0;
    } else {
        Fail(StatusMalformed);
        return false;
    }
    if (DecodeWord(b + 2) != 42) {
        Fail(StatusMalformed);
        return false;
    }
    *ifdOffset = DecodeLong(b + 4);
    // The length bounds what the directory's tables can hold.
    if (!FileSize(Reader.InputFile, &Reader.FileLength)) {
        Fail(StatusShortTransfer);
        return false;
    }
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
    for (uint32_t i = 0; i < entries; i++) HandleEntry(Reader.StripBuffer + i * EntrySize);
    if (!FileSeek(Reader.InputFile, resume)) Fail(StatusShortTransfer);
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
    uint32_t ifdOffset = 0;
    if (!ReadHeader(&ifdOffset)) return false;
    if (!FileSeek(Reader.InputFile, ifdOffset)) {
        Fail(StatusShortTransfer);
        return false;
    }
    uint8_t countBytes[2];
    if (!ReadExactly(countBytes, 2)) return false;
    uint32_t remaining = DecodeWord(countBytes);
    ResetDescription();
    Reader.ValueCursor = ValueCursorRecord{nullptr, 0};
    Reader.ColorMapPending = 0;
    // After a failure the remaining batches are still read, and ignored.
    while (remaining > 0) {
        uint32_t batch = remaining < EntriesPerBatch ? remaining : EntriesPerBatch;
        remaining -= batch;
        uint32_t got = 0;
        bool ok = FileRead(Reader.InputFile, Reader.StripBuffer, batch * EntrySize, &got);
        if (!ok || got != batch * EntrySize) {
            Fail(StatusShortTransfer);
            continue;
        }
        if (StatusCode == StatusOk) HandleBatch(batch);
    }
    FetchColorMap();
    return true;
}
