// Names for a store's new file: in the target's own directory (a rename
// cannot cross file systems), hidden, and no longer than the target's name
// once that is 16 characters or more.
#pragma once
#include <cstdint>

#include "platform/file_path.h"

// The directory part of target (through its last separator) followed by
// ".~vt", eight hex digits of seed and ".tmp"; false when it does not fit.
bool SideFileName(const char* target, uint32_t seed, FilePath* out);
