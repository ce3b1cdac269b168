// File operations the reader and writer use. Every operation reports a
// refusal by the operating system as a failure to its caller; none of them
// ends the process. Offsets are 32-bit because TIFF offsets are.
#pragma once
#include <cstdint>

typedef intptr_t FileHandle;
constexpr FileHandle NoFile = -1;

// Opens an existing file for reading only, not denying others read or write access.
bool FileOpenRead(const char* name, FileHandle* file);
// Creates a file for writing, truncating an existing one.
bool FileCreate(const char* name, FileHandle* file);
// Reads up to n bytes at the current position; *got receives how many came.
bool FileRead(FileHandle file, void* dst, uint32_t n, uint32_t* got);
// Copies the next n bytes to dst only when they are already in memory, so
// that the copy cannot come up short; false (nothing copied, the position
// unchanged) otherwise. No system call.
bool FileTakeBuffered(FileHandle file, void* dst, uint32_t n);
// Whether the file is known to end at the current position: the last read
// came up short because the file ended there. Asks nothing of the system, so
// it is false where that is not known (the caller treats the read as cut
// short).
bool FileAtEnd(FileHandle file);
// Writes n bytes at the current position; *put receives how many went.
bool FileWrite(FileHandle file, const void* src, uint32_t n, uint32_t* put);
// Moves to an absolute offset from the start of the file.
bool FileSeek(FileHandle file, uint32_t offset);
// The current position; fails where it does not fit 32 bits.
bool FilePosition(FileHandle file, uint32_t* offset);
// Closes the file; the handle is released even when the close reports a failure.
bool FileClose(FileHandle file);
bool FileDelete(const char* name);
