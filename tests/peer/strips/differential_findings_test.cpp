// Replays every input the differential fuzz target ever stopped on
// (tests/data/fuzz-regressions/differential), so that a difference from
// libtiff, once mended, stays mended.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "differential_case.h"

namespace fs = std::filesystem;

TEST(DifferentialFindings, StoredFindingsReadAsLibtiffReadsThem) {
    const char* source = std::getenv("VORTIFF_SOURCE_DIR");
    ASSERT_NE(nullptr, source) << "ctest sets VORTIFF_SOURCE_DIR";
    fs::path dir = fs::path(source) / "tests" / "data" / "fuzz-regressions" / "differential";
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        if (entry.path().filename() == "README.md") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ("", RunDifferentialCase(bytes.data(), bytes.size())) << entry.path().filename();
    }
}
