// An output file that replaces its target only once it is complete: the
// bytes go to a new file beside the target, which a rename puts in the
// target's place; a failure removes only that new file, so an existing
// target stays as it was. A link's file is replaced and the link kept. A
// target that is no regular file (a device, a pipe) is written directly:
// there is nothing to replace and it must never be renamed or removed.
#pragma once
#include <cstdio>
#include <string>

struct SafeOutput {
    std::FILE* File = nullptr;
    std::string Target;  // where the file ends up (a link followed)
    std::string Temp;    // the new file beside it; empty when written directly
};

// Opens the output for path; returns "" or why it could not be created.
std::string OpenSafeOutput(const std::string& path, SafeOutput* output);
// Flushes the file to the disk, closes it and puts it in its target's place.
bool CommitSafeOutput(SafeOutput* output);
// Closes the file and removes the new one; the target is left as it was.
void DiscardSafeOutput(SafeOutput* output);
