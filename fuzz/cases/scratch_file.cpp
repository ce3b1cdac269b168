#include "scratch_file.h"

#include <cstdio>
#include <filesystem>
#include <random>

namespace fs = std::filesystem;

namespace {

const std::string& ProcessPrefix() {
    static const std::string prefix = [] {
        std::random_device rd;
        std::string id = std::to_string(rd()) + std::to_string(rd());
        return (fs::temp_directory_path() / ("vortiff-fuzz-" + id + "-")).string();
    }();
    return prefix;
}

}  // namespace

std::string ScratchPath(const std::string& name) { return ProcessPrefix() + name; }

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
