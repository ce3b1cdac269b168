// Close requests (a null Header) on both sides: nothing open, nothing to do.
#include <gtest/gtest.h>

#include "api_binding.h"
#include "temp_dir.h"

TEST(CloseRequest, ReadWithNothingOpenReturnsZero) {
    int32_t size = 0;
    TIFFExtraInfo extra{};
    EXPECT_EQ(0u, Api().Read("does-not-matter.tif", ModeTopDown, 0, &size, &extra, nullptr, nullptr, nullptr));
}

TEST(CloseRequest, StoreWithNothingOpenCreatesNoFile) {
    std::string path = TempPath("close-request.tif");
    TIFFExtraInfo extra{};
    EXPECT_EQ(0u, Api().Store(path.c_str(), 0, extra, nullptr, nullptr, nullptr));
    EXPECT_FALSE(FileExists(path));
}
