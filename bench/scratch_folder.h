// A private folder under the system's temporary folder for the generated
// images and the stored files, removed when the run ends.
#pragma once
#include <string>

// Creates the folder; empty on failure.
std::string MakeScratchFolder();
void RemoveScratchFolder(const std::string& folder);
