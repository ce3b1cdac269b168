// Where a store's bytes go and how they take the target's place. The image
// is written into a new file beside the target; only a complete image, on
// the disk and closed, replaces the target, in one rename. Until then the
// target keeps whatever it held, and a failed, cancelled or abandoned image
// removes nothing but its own new file.
#pragma once

// Checks the target, holds its folder and creates the new file there;
// status 10 when the name is too long, leads to something other than a
// regular file, to a file the caller may not replace (or read and write),
// through a link the system refuses to follow, or the file cannot be created.
void OpenOutput(const char* fileName);
// Forces the complete image to the disk, gives it the target's metadata as
// it is now, closes it and puts it in the target's place; status 2 when any
// of that fails, and the new file goes.
void CommitOutput();
// Closes the new file and removes it. Status 2 when it cannot be removed,
// whatever the status was: the host must learn that a file was left.
void DiscardOutput();
