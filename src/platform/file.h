// File operations the reader and writer use. Every operation reports a
// refusal by the operating system as a failure to its caller; none of them
// ends the process. Offsets are 32-bit because TIFF offsets are.
#pragma once
#include <cstdint>

#include "platform/file_path.h"

typedef intptr_t FileHandle;
constexpr FileHandle NoFile = -1;

// What a store's target name leads to, links followed.
enum TargetKind : uint8_t {
    TargetMissing,   // nothing there yet: a new file is made
    TargetRegular,   // a regular file that may be replaced
    TargetUnusable   // a directory, device, FIFO, socket, reserved device name, or a file not writable
};

struct TargetInfo {
    TargetKind Kind;
    uint32_t Mode;   // permission bits of an existing target (POSIX); 0 elsewhere
    uint32_t Owner;  // owner and group of an existing target (POSIX)
    uint32_t Group;
};

// Opens an existing file for reading only, not denying others read or write access.
bool FileOpenRead(const char* name, FileHandle* file);
// Follows name through any symbolic links to the file a store would
// replace (*target) and says what is there. Opens nothing. False when the
// name cannot be examined; a missing file is not a failure.
bool FileInspectTarget(const char* name, FilePath* target, TargetInfo* info);
// Creates a new, uniquely named file beside target (in its directory),
// exclusively and without following a link, with the permission bits of an
// existing target; *created receives its name.
bool FileCreateBeside(const char* target, const TargetInfo& info, FilePath* created, FileHandle* file);
// Reads up to n bytes at the current position; *got receives how many came.
bool FileRead(FileHandle file, void* dst, uint32_t n, uint32_t* got);
// Rows for one read: Count rows of Bytes bytes each, the first at First and
// each next one Step bytes lower in memory (the rows of a bottom-up bitmap,
// filled in the file's order).
struct RowSpans {
    uint8_t* First;
    uintptr_t Step;
    uint32_t Bytes;
    uint32_t Count;
};
// Reads up to n bytes (at most Count x Bytes) at the current position into
// the rows, each filled before the next; *got receives how many came. Large
// reads go from the file straight into the rows.
bool FileReadRows(FileHandle file, const RowSpans& rows, uint32_t n, uint32_t* got);
// Copies up to n of the next bytes to dst (passes over them when dst is
// null), as many as are already in memory, so that nothing can come up
// short; returns how many (0: the position unchanged). No system call.
uint32_t FileTakeBuffered(FileHandle file, void* dst, uint32_t n);
// Bytes from the current position on that are already in memory.
uint32_t FileHeldBytes(FileHandle file);
// A hint: the caller reads no further than offset end before its next seek,
// so a read-ahead fetch may stop there. Reading further still works.
void FileExpectEnd(FileHandle file, uint32_t end);
// The next bytes of file already in memory, at most n of them, at *data
// (valid until the next call on the file), so that a caller can work on them
// where they lie; 0 when there are none. FileSkipBuffered then takes the
// first k of them (k at most that count). No system call.
uint32_t FileViewBuffered(FileHandle file, const uint8_t** data, uint32_t n);
void FileSkipBuffered(FileHandle file, uint32_t k);
// Whether the file is known to end at the current position: the last read
// came up short because the file ended there. Asks nothing of the system, so
// it is false where that is not known (the caller treats the read as cut
// short).
bool FileAtEnd(FileHandle file);
// Writes n bytes at the current position; *put receives how many went.
bool FileWrite(FileHandle file, const void* src, uint32_t n, uint32_t* put);
// A reader that interleaves up to four streams of the file (its separate
// planes) keeps a read-ahead block for each: calls on the file then go
// through stream's block and position, which a seek sets before its first
// read. Stream 0 is the file's own; opening starts there.
void FileUseStream(FileHandle file, uint32_t stream);
// Moves to an absolute offset from the start of the file.
bool FileSeek(FileHandle file, uint32_t offset);
// The current position; fails where it does not fit 32 bits.
bool FilePosition(FileHandle file, uint32_t* offset);
// Asks the system to start writing n bytes from offset, already written,
// to the disk and returns without waiting, so that a later FileSync finds
// less left to wait for. Only a hint: where the system has no such call it
// does nothing, and nothing it reports is a failure, since FileSync reports
// whether the bytes reached the disk.
void FileStartWriteBack(FileHandle file, uint32_t offset, uint32_t n);
// Forces what was written to the disk.
bool FileSync(FileHandle file);
// The file's length in bytes; UINT32_MAX for a longer file, since no 32-bit
// offset reaches past that.
bool FileSize(FileHandle file, uint32_t* size);
// Closes the file; the handle is released even when the close reports a failure.
bool FileClose(FileHandle file);
bool FileDelete(const char* name);
// Puts the file from in the place of to in one step, replacing what to names.
bool FileReplace(const char* from, const char* to);
