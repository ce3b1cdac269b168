#include "temp_dir.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

namespace fs = std::filesystem;

namespace {

const fs::path& Folder() {
    static fs::path folder = [] {
        std::random_device rd;
        fs::path p = fs::temp_directory_path() / ("vortiff-test-" + std::to_string(rd()) + std::to_string(rd()));
        fs::create_directories(p);
        return p;
    }();
    return folder;
}

}  // namespace

std::string TempPath(const std::string& name) { return (Folder() / name).string(); }

bool FileExists(const std::string& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

std::vector<uint8_t> ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}
