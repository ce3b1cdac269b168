// Names for a store's new file: in the target's own directory (a rename
// cannot cross file systems), hidden, and no longer than the target's name
// once that is 16 characters or more.
#pragma once
#include <cstdint>

#include "platform/file_path.h"

// Characters of the usual new-file name, ".~vt", eight hex digits, ".tmp".
constexpr uint32_t SideNameCharacters = 16;

// The directory part of target (through its last separator) followed by
// ".~vt", eight hex digits of seed and ".tmp". Where the whole would pass
// what the system's file functions take (name_text.h), a shorter name of
// "~" and fewer hex digits, down to one digit alone; false when not even
// that fits.
bool SideFileName(const char* target, uint32_t seed, FilePath* out);
