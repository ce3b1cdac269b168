// The file operations: fault injection and bookkeeping over the OS calls.
#include "platform/file.h"

#include "platform/faults.h"
#include "platform/os_file.h"
#include "platform/read_ahead.h"
#include "platform/side_file_name.h"

namespace {

// A short transfer moves one byte fewer than asked.
uint32_t ShortLength(uint32_t n) { return n > 0 ? n - 1 : 0; }

constexpr uint32_t CreateAttempts = 64;

}  // namespace

bool FileOpenRead(const char* name, FileHandle* file) {
    if (NextFault(FaultOpen) != FaultNone) return false;
    if (!OsOpenRead(name, file)) return false;
    NoteFileOpened();
    ReadAheadAttach(*file);
    return true;
}

bool FileInspectTarget(const char* name, StorePlace* place) {
    place->Folder = NoFile;
    place->Target.Text[0] = '\0';
    place->NewName.Text[0] = '\0';
    place->Creator = 0;
    place->Kind = TargetMissing;
    if (NextFault(FaultInspect) != FaultNone) return false;
    return OsInspectTarget(name, place);
}

bool FileCreateBeside(StorePlace* place, FileHandle* file) {
    place->NewName.Text[0] = '\0';
    if (NextFault(FaultCreate) != FaultNone) return false;
    place->Creator = OsProcessId();
    if (!UnnamedNewFilesDisabled && OsCreateUnnamed(*place, file)) {
        NoteFileOpened();
        return true;
    }
    // Another file may hold a name already: the next seed gives another.
    for (uint32_t attempt = 0; attempt < CreateAttempts; attempt++) {
        if (!SideFileName(place->Target.Text, OsNameSeed(), &place->NewName)) break;
        CreateOutcome outcome = OsCreateNamed(*place, file);
        if (outcome == CreateFailed) break;
        if (outcome == CreateDone) {
            NoteFileOpened();
            return true;
        }
    }
    place->NewName.Text[0] = '\0';
    return false;
}

bool FileReadyNew(StorePlace* place, FileHandle file) {
    if (NextFault(FaultReady) != FaultNone) return false;
    if (!OsTakeOverTarget(*place, file)) return false;
    if (place->NewName.Text[0] != '\0') return true;
    for (uint32_t attempt = 0; attempt < CreateAttempts; attempt++) {
        if (!SideFileName(place->Target.Text, OsNameSeed(), &place->NewName)) break;
        CreateOutcome outcome = OsNameUnnamed(*place, file);
        if (outcome == CreateFailed) break;
        if (outcome == CreateDone) return true;
    }
    place->NewName.Text[0] = '\0';
    return false;
}

bool FileReplace(const StorePlace& place) {
    if (NextFault(FaultReplace) != FaultNone) return false;
    return OsReplace(place);
}

bool FileDeleteNew(const StorePlace& place) {
    // An unnamed file goes with its last descriptor; a forked child's copy
    // of the store is not its own to remove.
    if (place.NewName.Text[0] == '\0' || place.Creator != OsProcessId()) return true;
    if (NextFault(FaultDelete) != FaultNone) return false;
    return OsDeleteNew(place);
}

void FileReleasePlace(StorePlace* place) { OsReleasePlace(place); }

bool FileRead(FileHandle file, void* dst, uint32_t n, uint32_t* got) {
    *got = 0;
    FaultKind fault = NextFault(FaultRead);
    if (fault == FaultRefuse) return false;
    uint32_t length = fault == FaultShort ? ShortLength(n) : n;
    if (!ReadAheadOwns(file)) return OsRead(file, dst, length, got);
    bool ok = ReadAheadRead(dst, length, got);
    // A byte held back where the file ends anyway was never there to read.
    if (ok && fault == FaultShort && ReadAheadAtEnd()) FaultMadeNoDifference();
    return ok;
}

bool FileReadShared(FileHandle file, uint64_t offset, void* dst, uint32_t n, uint32_t* got) {
    *got = 0;
    return OsReadAt(file, offset, dst, n, got);
}

bool FileReadStrided(FileHandle file, const StridedPieces& pieces, uint32_t n, uint32_t* got) {
    *got = 0;
    FaultKind fault = NextFault(FaultRead);
    if (fault == FaultRefuse) return false;
    uint32_t length = fault == FaultShort ? ShortLength(n) : n;
    if (!ReadAheadOwns(file)) return OsReadStrided(file, pieces, length, got);
    bool ok = ReadAheadReadStrided(pieces, length, got);
    if (ok && fault == FaultShort && ReadAheadAtEnd()) FaultMadeNoDifference();
    return ok;
}

bool FileAtEnd(FileHandle file) { return ReadAheadOwns(file) && ReadAheadAtEnd(); }

uint32_t FileTakeBuffered(FileHandle file, void* dst, uint32_t n) {
    return ReadAheadOwns(file) ? ReadAheadTake(dst, n) : 0;
}

uint32_t FileHeldBytes(FileHandle file) { return ReadAheadOwns(file) ? ReadAheadHeld() : 0; }

void FileExpectEnd(FileHandle file, uint64_t end) {
    if (ReadAheadOwns(file)) ReadAheadExpect(end);
}

uint32_t FileViewBuffered(FileHandle file, const uint8_t** data, uint32_t n) {
    return ReadAheadOwns(file) ? ReadAheadView(data, n) : 0;
}

void FileSkipBuffered(FileHandle file, uint32_t k) {
    if (ReadAheadOwns(file)) ReadAheadSkip(k);
}

bool FileWrite(FileHandle file, const void* src, uint32_t n, uint32_t* put) {
    *put = 0;
    FaultKind fault = NextFault(FaultWrite);
    if (fault == FaultRefuse) return false;
    return OsWrite(file, src, fault == FaultShort ? ShortLength(n) : n, put);
}

bool FileReadAt(FileHandle file, uint64_t offset, void* dst, uint32_t n, uint32_t* got) {
    *got = 0;
    FaultKind fault = NextFault(FaultRead);
    if (fault == FaultRefuse) return false;
    return OsReadAt(file, offset, dst, fault == FaultShort ? ShortLength(n) : n, got);
}

bool FileSeekEnd(FileHandle file) {
    if (NextFault(FaultSeek) != FaultNone) return false;
    return OsSeekEnd(file);
}

void FileUseStream(FileHandle file, uint32_t stream) {
    if (ReadAheadOwns(file)) ReadAheadSelect(stream);
}

bool FileSeek(FileHandle file, uint64_t offset) {
    if (NextFault(FaultSeek) != FaultNone) return false;
    if (ReadAheadOwns(file)) return ReadAheadSeek(offset);
    return OsSeek(file, offset);
}

bool FilePosition(FileHandle file, uint64_t* offset) {
    if (NextFault(FaultPosition) != FaultNone) return false;
    if (ReadAheadOwns(file)) return ReadAheadPosition(offset);
    return OsPosition(file, offset);
}

void FileStartWriteBack(FileHandle file, uint64_t offset, uint32_t n) {
    if (NextFault(FaultWriteBack) != FaultNone) return;
    OsStartWriteBack(file, offset, n);
}

bool FileSync(FileHandle file) {
    if (NextFault(FaultSync) != FaultNone) return false;
    return OsSync(file);
}

bool FileSize(FileHandle file, uint64_t* size) {
    if (NextFault(FaultSize) != FaultNone) return false;
    return OsSize(file, size);
}

bool FileClose(FileHandle file) {
    // The handle is released either way, as the operating systems do.
    bool refused = NextFault(FaultClose) != FaultNone;
    ReadAheadDetach(file);
    bool closed = OsClose(file);
    NoteFileClosed();
    return closed && !refused;
}
