// A private folder per test process under the system's temporary folder.
#pragma once
#include <string>
#include <vector>
#include <cstdint>

// Path of name inside the test folder (created on first use).
std::string TempPath(const std::string& name);
bool FileExists(const std::string& path);
std::vector<uint8_t> ReadWholeFile(const std::string& path);
void WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes);
