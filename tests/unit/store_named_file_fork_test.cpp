// Where a store's new file has a name (a file system without unnamed files,
// or a system other than Linux), a forked child's unload clean-up and close
// request leave that file to the parent that created it.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/faults.h"
#include "platform/unload_hook.h"
#include "store_bitmap.h"
#include "temp_dir.h"
#include "vortiff.h"

namespace fs = std::filesystem;

namespace {

uint32_t Store(const std::string& path, uint32_t mode, const StoreBitmap& b) {
    return StoreTIFF(path.c_str(), mode, TIFFExtraInfo{}, b.Header.data(), b.Bits.data(), nullptr);
}

size_t Entries(const fs::path& folder) {
    return static_cast<size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

}  // namespace

TEST(StoreNamedFileFork, AChildsCleanUpLeavesTheParentsNamedFile) {
    const fs::path folder = TempPath("named-fork");
    fs::remove_all(folder);
    fs::create_directories(folder);
    const std::string target = (folder / "parts.tif").string();
    StoreBitmap b = MakeStoreBitmap(8, 20, 12, 41, true);
    UnnamedNewFilesDisabled = true;
    ASSERT_EQ(100u, Store(target, 100, BitmapRows(b, 0, 6)));
    ASSERT_EQ(1u, Entries(folder));
    const struct {
        const char* Name;
        bool CloseRequest;  // else the unload clean-up
    } children[] = {{"unload clean-up", false}, {"close request", true}};
    for (const auto& c : children) {
        SCOPED_TRACE(c.Name);
        pid_t child = fork();
        if (child == 0) {
            if (c.CloseRequest) {
                StoreTIFF(nullptr, 0, TIFFExtraInfo{}, nullptr, nullptr, nullptr);
            } else {
                ReleaseModuleOnUnload();
            }
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(child, waitpid(child, &status, 0));
        EXPECT_EQ(1u, Entries(folder)) << "the parent's new file went";
    }
    EXPECT_EQ(0u, Store(target, 0, BitmapRows(b, 6, 6)));
    UnnamedNewFilesDisabled = false;
    EXPECT_EQ(1u, Entries(folder));
    EXPECT_TRUE(fs::exists(target));
    fs::remove_all(folder);
}

#endif
