// A store's target as an absolute name that the 8-bit file functions take
// whole, with room beside it for the new file's name.
#pragma once
#include "platform/file_path.h"

// The absolute form of name; where that, or the new file's name in its
// folder, would pass MAX_PATH characters, the folder's short (8.3) form
// where it has one. False when the name cannot be made absolute.
bool AbsoluteTargetPath(const char* name, FilePath* target);
