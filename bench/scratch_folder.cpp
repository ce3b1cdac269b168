/*
 * Hands out a uniquely named folder and deletes it with its contents; an empty name means failure
 * on creation and nothing to do on removal.
 */
#include "scratch_folder.h"

#include <stdlib.h>

#include <filesystem>
#include <vector>

std::string MakeScratchFolder() {
    std::error_code error;
    std::filesystem::path base = std::filesystem::temp_directory_path(error);
    if (error) return std::string();
    std::string pattern = (base / "vortiff-bench-XXXXXX").string();
    // mkdtemp replaces the Xs in place, so it needs a writable, terminated copy.
    std::vector<char> text(pattern.begin(), pattern.end());
    text.push_back('\0');
    return mkdtemp(text.data()) ? std::string(text.data()) : std::string();
}

void RemoveScratchFolder(const std::string& folder) {
    std::error_code ignored;
    if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
}
