// File operations the reader and writer use. Every operation reports a
// refusal by the operating system as a failure to its caller; none of them
// ends the process. File positions are 64-bit: a classic TIFF's offsets
// are 32-bit, but a strip that starts below 4 GiB may end above it, and a
// file being written may grow past 4 GiB (a BigTIFF).
#pragma once
#include <cstdint>

#include "platform/file_path.h"

typedef intptr_t FileHandle;
constexpr FileHandle NoFile = -1;

// What a store's target name leads to, links followed.
enum TargetKind : uint8_t {
    TargetMissing,   // nothing there yet: a new file is made
    TargetRegular,   // a regular file that may be replaced
    TargetUnusable   // a directory, device, FIFO, socket, reserved device name, or a file the caller may not replace
};

// Where a store's image goes. The target's folder is held from the first
// part on where the system allows (Folder), so that neither a change of the
// current folder nor a rename of the folder between parts moves the store;
// Target is then the name inside it, elsewhere a full path. NewName names
// the new file beside it, and is empty while that file has no name. Only the
// process that created the new file (Creator) removes it.
struct StorePlace {
    FileHandle Folder;
    FilePath Target;
    FilePath NewName;
    uint32_t Creator;
    TargetKind Kind;
};

// Opens an existing regular file for reading only, not denying others read
// or write access; anything else is refused before it is opened.
bool FileOpenRead(const char* name, FileHandle* file);
// Examines name for a store, the system following any links under its own
// rules, and holds the folder of the file a store would replace. False when
// the name cannot be examined (a link the system refuses to follow); a
// missing file is not a failure. Kind is TargetUnusable also where the
// caller could write the file but not replace it (a folder it may not write,
// a sticky folder's rule, an append-only or immutable file or folder).
// FileReleasePlace releases what a true result holds.
bool FileInspectTarget(const char* name, StorePlace* place);
// Creates the new file in the target's folder: where the system can, with
// no name, so that a store killed meanwhile leaves nothing behind; else
// exclusively under a new hidden name, never through a link.
bool FileCreateBeside(StorePlace* place, FileHandle* file);
// Readies the complete new file to take the target's place: it takes the
// target's permission bits, owner and group, ACL and extended attributes as
// they are now (never granting more than the target did), and a name beside
// it if it has none. The file stays open.
bool FileReadyNew(StorePlace* place, FileHandle file);
// Puts the closed new file in the target's place in one step.
bool FileReplace(const StorePlace& place);
// Removes the new file if it has a name and this process created it;
// nothing to do counts as done.
bool FileDeleteNew(const StorePlace& place);
// Lets the held folder go; the place holds nothing afterwards.
void FileReleasePlace(StorePlace* place);
// Reads up to n bytes at the current position; *got receives how many came.
bool FileRead(FileHandle file, void* dst, uint32_t n, uint32_t* got);
// Reads up to n bytes at offset of the file being read, leaving the file
// layer's position and read-ahead block alone; *got receives how many came
// (fewer only where the file ends). Several threads may call it on one file
// at once, beside the read-ahead block's own reads, which are positional
// too once the file has been seeked (as every strip is). No fault
// injection, whose counters are the calling thread's: its callers check
// what they read.
bool FileReadShared(FileHandle file, uint64_t offset, void* dst, uint32_t n, uint32_t* got);
// The places of one scattered read: Count pieces of Bytes bytes each, the
// first at First and each next one Step bytes lower in memory (Step may
// exceed Bytes, leaving gaps), filled in the file's order.
struct StridedPieces {
    uint8_t* First;
    uintptr_t Step;
    uint32_t Bytes;
    uint32_t Count;
};
// Reads up to n bytes (at most Count x Bytes) at the current position into
// the pieces, each filled before the next; *got receives how many came.
// Large reads go from the file straight into the pieces.
bool FileReadStrided(FileHandle file, const StridedPieces& pieces, uint32_t n, uint32_t* got);
// Copies up to n of the next bytes to dst (passes over them when dst is
// null), as many as are already in memory, so that nothing can come up
// short; returns how many (0: the position unchanged). No system call.
uint32_t FileTakeBuffered(FileHandle file, void* dst, uint32_t n);
// Bytes from the current position on that are already in memory.
uint32_t FileHeldBytes(FileHandle file);
// A hint: the caller reads no further than offset end before its next seek,
// so a read-ahead fetch may stop there. Reading further still works.
void FileExpectEnd(FileHandle file, uint64_t end);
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
// Reads up to n bytes at offset of a file this process writes (made by
// FileCreateBeside); where the position is left is not defined.
bool FileReadAt(FileHandle file, uint64_t offset, void* dst, uint32_t n, uint32_t* got);
// Writes n bytes at the current position; *put receives how many went.
bool FileWrite(FileHandle file, const void* src, uint32_t n, uint32_t* put);
// A reader that interleaves up to four streams of the file (its separate
// planes) keeps a read-ahead block for each: calls on the file then go
// through stream's block and position, which a seek sets before its first
// read. Stream 0 is the file's own; opening starts there.
void FileUseStream(FileHandle file, uint32_t stream);
// Moves to an absolute offset from the start of the file.
bool FileSeek(FileHandle file, uint64_t offset);
// Moves to the end of the file, however long it is.
bool FileSeekEnd(FileHandle file);
// The current position.
bool FilePosition(FileHandle file, uint64_t* offset);
// Asks the system to start writing n bytes from offset, already written,
// to the disk and returns without waiting, so that a later FileSync finds
// less left to wait for. Only a hint: where the system has no such call it
// does nothing, and nothing it reports is a failure, since FileSync reports
// whether the bytes reached the disk.
void FileStartWriteBack(FileHandle file, uint64_t offset, uint32_t n);
// Forces what was written to the disk.
bool FileSync(FileHandle file);
// The file's length in bytes.
bool FileSize(FileHandle file, uint64_t* size);
// Closes the file; the handle is released even when the close reports a failure.
bool FileClose(FileHandle file);
