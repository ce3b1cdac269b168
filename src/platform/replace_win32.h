// Puts a store's complete new file in its target's place on Windows.
#pragma once

// Gives the new file what belongs to the target rather than to its bytes,
// as read now: its attributes (the new file was made hidden), creation
// time, and security descriptor (owner, group and DACL, as far as the
// caller may set them). Then one MoveFileExA puts it in the target's
// place; a target another process holds open for a moment is tried again
// for about a second. False leaves the target as it was.
//
// ReplaceFileA, which carries also alternate streams and encryption, is not
// used: without a backup name one of its failures leaves the target
// removed, and with one (and where it is emulated) the target's name is
// missing for a moment, so that a reader elsewhere cannot open it.
bool ReplaceTarget(const char* from, const char* to);
