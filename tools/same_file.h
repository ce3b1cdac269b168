// Whether two names reach the same file: compared by the file itself (device
// and inode, or the Windows volume and file index), so that hard links,
// symbolic links and spellings such as "./x.bmp" are all caught.
#pragma once
#include <string>

// False when either does not exist.
bool SameFile(const std::string& a, const std::string& b);

// When output would write over input: reports it and returns the exit code
// (2); otherwise returns 0.
int RefuseOutputOverInput(const std::string& input, const std::string& output);
