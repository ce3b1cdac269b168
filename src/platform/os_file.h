// The raw operating-system calls under file.h, one implementation per system
// (os_file_posix.cpp, os_file_win32.cpp). file.cpp adds fault injection and
// bookkeeping on top, so both systems share that logic.
#pragma once
#include <cstdint>
#include "platform/file.h"

enum CreateOutcome : uint8_t { CreateDone, CreateNameTaken, CreateFailed };

bool OsOpenRead(const char* name, FileHandle* file);
// Fills place's Folder (NoFile where none is held), Target and Kind.
bool OsInspectTarget(const char* name, StorePlace* place);
// Creates the new file with no name in place's folder; false where the
// system cannot (a named file is made instead).
bool OsCreateUnnamed(const StorePlace& place, FileHandle* file);
// Creates place.NewName exclusively, never through a link.
CreateOutcome OsCreateNamed(const StorePlace& place, FileHandle* file);
// The target's metadata as it is now, taken over by the new file.
bool OsTakeOverTarget(const StorePlace& place, FileHandle file);
// Gives the unnamed new file the name place.NewName, exclusively.
CreateOutcome OsNameUnnamed(const StorePlace& place, FileHandle file);
// Renames place.NewName over place.Target.
bool OsReplace(const StorePlace& place);
bool OsDeleteNew(const StorePlace& place);
void OsReleasePlace(StorePlace* place);
// The calling process.
uint32_t OsProcessId();
// A number that differs between processes and between calls, for new names.
uint32_t OsNameSeed();
bool OsRead(FileHandle file, void* dst, uint32_t n, uint32_t* got);
// Reads up to n bytes at offset, whatever the current position; where the
// position is left after it is not defined.
bool OsReadAt(FileHandle file, uint64_t offset, void* dst, uint32_t n, uint32_t* got);
// FileReadStrided straight from the system: one call for many pieces where
// the system reads into scattered buffers (POSIX), else one call per piece.
bool OsReadStrided(FileHandle file, const StridedPieces& pieces, uint32_t n, uint32_t* got);
// The shortest piece that OsReadStrided reads as cheaply as copying it through a
// buffer of the file layer's own.
uint32_t OsStridedReadMinimum();
bool OsWrite(FileHandle file, const void* src, uint32_t n, uint32_t* put);
bool OsSeek(FileHandle file, uint64_t offset);
bool OsSeekEnd(FileHandle file);
bool OsPosition(FileHandle file, uint64_t* offset);
// Starts the write-back of a written range where the system can, without waiting.
void OsStartWriteBack(FileHandle file, uint64_t offset, uint32_t n);
bool OsSync(FileHandle file);
bool OsSize(FileHandle file, uint64_t* size);
bool OsClose(FileHandle file);
