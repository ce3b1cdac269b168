#include "write/output_file.h"

#include <cstring>

#include "core/module_state.h"
#include "platform/file.h"
#include "write/writer_state.h"

namespace {

// The system's page. Writes that make room in the buffer end on a page
// boundary of the file (the rest waits in the buffer), so that each starts
// on one: writes that begin and end inside pages cost the system markedly
// more.
constexpr uint64_t FilePage = 4096;
// Write-back is asked for in whole pages, once this much has been written
// since the last request: the disk takes larger requests at less cost per
// byte, while small files still start theirs early.
constexpr uint64_t WriteBackStep = 512 * 1024;

bool WriteAll(const void* bytes, uint32_t n) {
    uint32_t put = 0;
    if (FileWrite(Writer.OutputFile, bytes, n, &put) && put == n) return true;
    Fail(StatusShortTransfer);
    return false;
}

// The file's bytes up to to have been written: the system may start
// writing them to the disk while the next ones are converted, so that the
// sync before the rename finds little left to wait for.
void StartWriteBack(uint64_t to) {
    WriterState& w = Writer;
    uint64_t end = to / FilePage * FilePage;
    if (end < w.WriteBackFrom + WriteBackStep) return;
    // What was written since the last request: a buffer and a write at most,
    // far below 4 GiB; a longer range would only be asked for in part, and
    // the sync writes it all anyway.
    uint64_t range = end - w.WriteBackFrom;
    uint32_t n = range < UINT32_MAX ? static_cast<uint32_t>(range) : UINT32_MAX;
    FileStartWriteBack(w.OutputFile, w.WriteBackFrom, n);
    w.WriteBackFrom = end;
}

// Writes the first cut buffered bytes and moves the rest to the start of
// the buffer, with a strip being built in place right after them. After a
// failure the buffer is empty.
bool WriteFront(uint32_t cut) {
    WriterState& w = Writer;
    uint32_t fill = w.OutputFill;
    bool inPlace = w.StripBytes == w.OutputBuffer + fill;
    uint64_t start = w.FileEnd - fill;
    bool ok = cut == 0 || WriteAll(w.OutputBuffer, cut);
    if (ok) {
        StartWriteBack(start + cut);
        std::memmove(w.OutputBuffer, w.OutputBuffer + cut, fill - cut + (inPlace ? w.BufferFill : 0u));
    }
    w.OutputFill = ok ? fill - cut : 0;
    if (inPlace) w.StripBytes = w.OutputBuffer + w.OutputFill;
    return ok;
}

// Room for n more bytes (n < OutputBufferSize): whole pages go, the bytes
// of a page not yet complete stay unless they leave too little room.
bool MakeRoom(uint32_t n) {
    WriterState& w = Writer;
    uint64_t start = w.FileEnd - w.OutputFill;
    uint64_t pageEnd = w.FileEnd / FilePage * FilePage;
    uint32_t cut = pageEnd > start ? static_cast<uint32_t>(pageEnd - start) : 0;
    if (w.OutputFill - cut + n > OutputBufferSize) cut = w.OutputFill;
    return WriteFront(cut);
}

}  // namespace

bool WriteOutput(const void* bytes, uint32_t n) {
    WriterState& w = Writer;
    if (w.FileEnd + n > LargestBigFileSize) {
        Fail(StatusMalformed);
        return false;
    }
    if (bytes == w.OutputBuffer + w.OutputFill) {
        // Built in place (OutputRoom): nothing to copy.
        w.OutputFill += n;
    } else if (n >= OutputBufferSize) {
        if (!FlushOutput() || !WriteAll(bytes, n)) return false;
        StartWriteBack(w.FileEnd + n);
    } else {
        if (w.OutputFill + n > OutputBufferSize && !MakeRoom(n)) return false;
        std::memcpy(w.OutputBuffer + w.OutputFill, bytes, n);
        w.OutputFill += n;
    }
    w.FileEnd += n;
    return true;
}

uint8_t* OutputRoom(uint32_t n) {
    WriterState& w = Writer;
    if (w.OutputFill + n > OutputBufferSize) MakeRoom(n);
    return w.OutputBuffer + w.OutputFill;
}

bool FlushOutput() { return WriteFront(Writer.OutputFill); }

bool AppendCopy(uint32_t offset, uint32_t n) {
    WriterState& w = Writer;
    while (n > 0) {
        if (!FlushOutput()) return false;
        uint32_t chunk = n < OutputBufferSize ? n : OutputBufferSize;
        uint8_t* place = OutputRoom(chunk);
        uint32_t got = 0;
        // The read may leave the position anywhere: the copy goes to the end.
        bool read = FileReadAt(w.OutputFile, offset, place, chunk, &got) && got == chunk;
        if (!read || !FileSeekEnd(w.OutputFile)) {
            Fail(StatusShortTransfer);
            return false;
        }
        if (!WriteOutput(place, chunk)) return false;
        offset += chunk;
        n -= chunk;
    }
    return FlushOutput();
}

bool RewriteOutput(uint32_t offset, const void* bytes, uint32_t n) {
    if (!FlushOutput()) return false;
    if (!FileSeek(Writer.OutputFile, offset)) {
        Fail(StatusShortTransfer);
        return false;
    }
    return WriteAll(bytes, n);
}
