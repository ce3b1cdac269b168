// The raw operating-system calls under file.h, one implementation per system
// (os_file_posix.cpp, os_file_win32.cpp). file.cpp adds fault injection and
// bookkeeping on top, so both systems share that logic.
#pragma once
#include <cstdint>
#include "platform/file.h"

enum CreateOutcome : uint8_t { CreateDone, CreateNameTaken, CreateFailed };

bool OsOpenRead(const char* name, FileHandle* file);
bool OsInspectTarget(const char* name, FilePath* target, TargetInfo* info);
// Creates name exclusively, never through a link, like an existing target.
CreateOutcome OsCreateNew(const char* name, const TargetInfo& info, FileHandle* file);
// A number that differs between processes and between calls, for new names.
uint32_t OsNameSeed();
bool OsRead(FileHandle file, void* dst, uint32_t n, uint32_t* got);
// Reads up to n bytes at offset, whatever the current position; where the
// position is left after it is not defined.
bool OsReadAt(FileHandle file, uint32_t offset, void* dst, uint32_t n, uint32_t* got);
// FileReadRows straight from the system: one call for many rows where the
// system reads into scattered buffers (POSIX), else one call per row.
bool OsReadRows(FileHandle file, const RowSpans& rows, uint32_t n, uint32_t* got);
// The shortest row that OsReadRows reads as cheaply as copying it through a
// buffer of the file layer's own.
uint32_t OsRowReadMinimum();
bool OsWrite(FileHandle file, const void* src, uint32_t n, uint32_t* put);
bool OsSeek(FileHandle file, uint32_t offset);
bool OsSeekEnd(FileHandle file);
bool OsPosition(FileHandle file, uint32_t* offset);
// Starts the write-back of a written range where the system can, without waiting.
void OsStartWriteBack(FileHandle file, uint64_t offset, uint32_t n);
bool OsSync(FileHandle file);
bool OsSize(FileHandle file, uint32_t* size);
bool OsClose(FileHandle file);
bool OsDelete(const char* name);
bool OsReplace(const char* from, const char* to);
