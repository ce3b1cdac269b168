#include "scratch_file.h"

#include <cstdio>
#include <filesystem>
#include <random>

namespace fs = std::filesystem;

namespace {

// A folder of this process's own, removed with everything in it at exit:
// stores make their new files beside the target, and one whose removal a
// case made fail stays there until the case clears it.
struct ScratchFolder {
    fs::path Path;
    ScratchFolder() {
        std::random_device rd;
        Path = fs::temp_directory_path() / ("vortiff-fuzz-" + std::to_string(rd()) + std::to_string(rd()));
        std::error_code ec;
        fs::create_directories(Path, ec);
    }
    ~ScratchFolder() {
        std::error_code ec;
        fs::remove_all(Path, ec);
    }
};

const fs::path& Folder() {
    static const ScratchFolder folder;
    return folder.Path;
}

}  // namespace

std::string ScratchPath(const std::string& name) { return (Folder() / name).string(); }

bool WriteScratch(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

bool ScratchExists(const std::string& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

void RemoveScratch(const std::string& path) {
    std::error_code ec;
    fs::remove(path, ec);
}

uint32_t ScratchEntries() {
    std::error_code ec;
    uint32_t n = 0;
    for (fs::directory_iterator it(Folder(), ec), end; !ec && it != end; it.increment(ec)) n++;
    return n;
}

void ClearScratchFolder() {
    std::error_code ec;
    for (fs::directory_iterator it(Folder(), ec), end; !ec && it != end; it.increment(ec)) fs::remove(it->path(), ec);
}
