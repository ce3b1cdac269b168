// Files a fuzz case writes and the library then reads or writes, in the
// system's temporary folder, in a folder private to this process, so that
// parallel fuzzing jobs never share one.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The path of this process's scratch file called name.
std::string ScratchPath(const std::string& name);
bool WriteScratch(const std::string& path, const std::vector<uint8_t>& bytes);
bool ScratchExists(const std::string& path);
void RemoveScratch(const std::string& path);
// Entries in this process's scratch folder, and removing them all.
uint32_t ScratchEntries();
void ClearScratchFolder();
