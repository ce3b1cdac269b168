// File metadata a store keeps and the rights a rename needs, on POSIX
// systems (the attribute and flag calls are Linux's; elsewhere the mode and
// owner alone are kept).
#pragma once
#ifndef _WIN32
#include <sys/stat.h>

// Whether the file or folder is append-only or immutable (chattr +a, +i):
// nothing may then be renamed over it, or out of or into such a folder.
bool IsPinned(int fd);
// Whether the caller may act on files it does not own (CAP_FOWNER), as the
// sticky folder rule lets it.
bool MayOverrideOwners();
// Gives the new file `to` the owner and group of the target `from` (stat
// st) where the caller may (the group alone where only that is allowed),
// the target's extended attributes, its ACL among them, and its permission
// bits, set-user and set-group bits only with the owner or group they name.
// A new file ends with no more rights than the target gave; false where
// that cannot be ensured.
bool TakeOverFile(int from, const struct stat& st, int to);

#endif
