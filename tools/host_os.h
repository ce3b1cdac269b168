// The few calls that differ between POSIX and Windows hosts.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

// Whether standard error is a terminal (a progress bar is drawn only there).
bool StderrIsTerminal();

// Columns of the terminal on standard error (asked afresh each time, since a
// window can be resized mid-run); 80 when it cannot be told.
int StderrColumns();

// Standard output as bytes (Windows would otherwise turn each 10 into 13 10).
void SetStdoutBinary();

// The folder for the tool's passing files, ending in a separator, as the
// system names it (on Windows in the ANSI code page, as the library takes
// names); "" when there is none.
std::string TempFolder();

// Creates path for writing only if nothing has that name yet (never
// through a link); nullptr otherwise.
std::FILE* CreateNewFile(const char* path);
inline std::FILE* CreateNewFile(const std::string& path) { return CreateNewFile(path.c_str()); }

// Seek to an absolute byte offset; files may exceed 2 GiB even where long is 32 bits.
bool SeekFile(std::FILE* file, uint64_t offset);
