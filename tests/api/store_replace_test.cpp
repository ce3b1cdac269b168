// A store replaces its target only with a complete image: until then (and
// for good after a failure, a cancel, a close request or an unload) the
// target holds its old bytes and its folder nothing new. Targets that are
// not regular files are refused untouched; a link's file is replaced and
// the link kept.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "api_binding.h"
#include "read_call.h"
#include "store_bitmap.h"
#include "temp_dir.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

// A folder of the test's own, so that what a store leaves can be listed.
struct Folder {
    fs::path Path;
    explicit Folder(const std::string& name) : Path(TempPath(name)) {
        fs::remove_all(Path);
        fs::create_directories(Path);
    }
    std::string At(const std::string& name) const { return (Path / name).string(); }
    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        for (const fs::directory_entry& e : fs::directory_iterator(Path)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

const std::vector<uint8_t> OldBytes = {'o', 'l', 'd', ' ', 'f', 'i', 'l', 'e', 0, 1, 2, 3};

uint32_t Store(const std::string& path, uint32_t mode, const StoreBitmap& b, ProgressCallback progress = nullptr) {
    return Api().Store(path.c_str(), mode, TIFFExtraInfo{}, b.Header.data(), b.Bits.data(), progress);
}

uint32_t CloseStore() { return Api().Store(nullptr, 0, TIFFExtraInfo{}, nullptr, nullptr, nullptr); }

uint32_t RowsSeen = 0;
uint32_t StopAtRow = 0;  // 0: never
uint8_t VORTIFF_CALL StopAt(float) { return ++RowsSeen == StopAtRow ? 0 : 1; }

// The one entry of folder that is not name (the store's new file), or "".
std::string NewEntry(const Folder& folder, const std::string& name) {
    std::string found;
    for (const std::string& e : folder.Entries()) {
        if (e != name) found = e;
    }
    return found;
}

// A symbolic link at link to the relative path to.
bool MakeLink(std::string to, const std::string& link) {
#ifdef _WIN32
    std::replace(to.begin(), to.end(), '/', '\\');
    const DWORD unprivileged = 0x2;
    return CreateSymbolicLinkA(link.c_str(), to.c_str(), unprivileged) != 0;
#else
    return symlink(to.c_str(), link.c_str()) == 0;
#endif
}

#ifdef __linux__
// A store's new file has no name on Linux until it replaces the target: it
// is found through the library's open descriptor in that folder.
std::string UnnamedFileIn(const Folder& folder) {
    for (const fs::directory_entry& fd : fs::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        std::string to = fs::read_symlink(fd.path(), error).string();
        if (to.find(folder.Path.string() + "/#") == 0 && to.find("(deleted)") != std::string::npos) {
            return fd.path().string();
        }
    }
    return "";
}
#endif

// What can be read of a store's unfinished new file, and how many entries
// the folder holds meanwhile besides the target.
struct NewFileView {
    std::string Path;
    size_t Entries;
};
NewFileView UnfinishedFile(const Folder& folder, const std::string& target) {
#ifdef __linux__
    std::string unnamed = UnnamedFileIn(folder);
    if (!unnamed.empty()) return NewFileView{unnamed, 1};
#endif
    // Where the file system makes no unnamed files, a named one is made.
    std::string side = NewEntry(folder, target);
    return NewFileView{side.empty() ? "" : folder.At(side), 2};
}

bool IsLink(const std::string& path) {
#ifdef _WIN32
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
#else
    return fs::is_symlink(path);
#endif
}

}  // namespace

TEST(StoreReplace, PartsLeaveTheOldFileUntilTheLastPartReplacesIt) {
    for (uint32_t mode : {0u, 1u}) {
        Folder folder("replace-parts");
        std::string target = folder.At("picture.tif");
        WriteWholeFile(target, OldBytes);
        StoreBitmap whole = MakeStoreBitmap(8, 50, 30, 21, true);
        const int32_t heights[] = {10, 12, 8};
        int32_t first = 0;
        for (int32_t i = 0; i < 3; i++) {
            bool last = i == 2;
            ASSERT_EQ(last ? 0u : 100u, Store(target, last ? mode : mode + 100, BitmapRows(whole, first, heights[i])));
            first += heights[i];
            if (last) break;
            EXPECT_TRUE(ReadWholeFile(target) == OldBytes) << "part " << i << " changed the target";
            NewFileView side = UnfinishedFile(folder, "picture.tif");
            ASSERT_FALSE(side.Path.empty()) << "the image is not written beside its target";
            EXPECT_EQ(side.Entries, folder.Entries().size());
#ifndef _WIN32
            // (Windows lets no one else open the file while it is written.)
            std::vector<uint8_t> partial = ReadWholeFile(side.Path);
            EXPECT_TRUE(partial.size() >= 8 && FileLong(partial, 4) == 0)
                << "an unfinished file's header points at a directory";
#endif
        }
        EXPECT_EQ(std::vector<std::string>{"picture.tif"}, folder.Entries());
        ReadOutcome read = ReadTiff(target);
        ASSERT_EQ(0u, read.Status);
        EXPECT_TRUE(whole.Bits == read.Bits);
    }
}

TEST(StoreReplace, FailedCancelledOrAbandonedImagesLeaveTheOldFileAndNothingElse) {
    struct Case {
        const char* Name;
        uint32_t FirstMode;    // of the first part; a second follows when it stays open
        uint32_t StopAt;       // row at which progress says stop; 0 never
        int32_t SecondWidth;   // of the second part; 0: a close request instead
        uint32_t SecondMode;
        uint32_t Want;         // the status of the last call
    };
    const Case cases[] = {
        {"cancel in one call", 0, 3, 0, 0, 30},
        {"cancel in one LZW call", 1, 1, 0, 0, 30},
        {"cancel in the second part", 100, 6, 40, 0, 30},
        {"part one pixel wider", 101, 0, 41, 1, 15},
        {"part with another compression", 100, 0, 40, 1, 16},
        {"close request after a part", 101, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Folder folder("replace-failed");
        std::string target = folder.At("kept.tif");
        WriteWholeFile(target, OldBytes);
        StoreBitmap first = MakeStoreBitmap(24, 40, 4, 22);
        RowsSeen = 0;
        StopAtRow = c.StopAt;
        uint32_t status = Store(target, c.FirstMode, first, StopAt);
        if (status == 100) {
            if (c.SecondWidth == 0) {
                status = CloseStore();
            } else {
                StoreBitmap second = MakeStoreBitmap(24, c.SecondWidth, 4, 23);
                status = Store(target, c.SecondMode, second, StopAt);
            }
        }
        StopAtRow = 0;
        EXPECT_EQ(c.Want, status);
        EXPECT_TRUE(ReadWholeFile(target) == OldBytes) << "the old file changed";
        EXPECT_EQ(std::vector<std::string>{"kept.tif"}, folder.Entries());
    }
}

TEST(StoreReplace, TargetsThatAreNoRegularFileAreRefusedUntouched) {
    Folder folder("replace-unusable");
    StoreBitmap b = MakeStoreBitmap(8, 4, 4, 24);
    fs::create_directories(folder.Path / "a-folder");
    std::vector<std::string> names = {
        folder.At("a-folder"),
        folder.At("missing-folder/x.tif"),
        folder.At(std::string(300, 'n')),
        "",
    };
#ifdef _WIN32
    // Names Windows keeps for devices, in any folder and with any extension;
    // only the null device is named, so that a refusal that fails reaches nothing.
    for (const char* device : {"NUL", "nul", "nul.tif", "NuL.x.tif", "NUL:", "nul .tif"}) names.push_back(folder.At(device));
    names.push_back("NUL");
    names.push_back("\\\\.\\NUL");
#else
    ASSERT_EQ(0, mkfifo(folder.At("a-fifo").c_str(), 0600));
    names.push_back(folder.At("a-fifo"));
#endif
    const std::vector<std::string> before = folder.Entries();
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        EXPECT_EQ(10u, Store(name, 0, b));
        EXPECT_EQ(10u, Store(name, 101, b));
        EXPECT_EQ(before, folder.Entries());
    }
    EXPECT_TRUE(fs::is_directory(folder.Path / "a-folder"));
#ifndef _WIN32
    EXPECT_TRUE(fs::is_fifo(folder.Path / "a-fifo"));
#endif
}

TEST(StoreReplace, UnloadingWithAReadAndAStoreOpenClosesBothAndLeavesNothing) {
    Folder folder("replace-unload");
    std::string source = folder.At("source.tif");
    StoreBitmap image = MakeStoreBitmap(8, 100, 40, 25);
    ASSERT_EQ(0u, Store(source, 0, image));
    std::string target = folder.At("target.tif");
    WriteWholeFile(target, OldBytes);
    ASSERT_EQ(100u, Store(target, 100, image));
    ASSERT_EQ(100u, ReadTiff(source, ModeTopDown, 1, 10 * image.Stride()).Status);
    ASSERT_EQ(1u + UnfinishedFile(folder, "target.tif").Entries, folder.Entries().size());

    ReloadApi();
    EXPECT_EQ((std::vector<std::string>{"source.tif", "target.tif"}), folder.Entries());
    EXPECT_TRUE(ReadWholeFile(target) == OldBytes);
    // A file still open for reading could not be removed on Windows.
    std::error_code ec;
    EXPECT_TRUE(fs::remove(source, ec)) << ec.message();
#ifndef _WIN32
    for (const fs::directory_entry& fd : fs::directory_iterator("/proc/self/fd")) {
        std::error_code linkError;
        EXPECT_EQ(std::string::npos, fs::read_symlink(fd.path(), linkError).string().find(folder.Path.string()))
            << "a descriptor still open on the folder";
    }
#endif
    // The reloaded library starts idle on both sides.
    EXPECT_EQ(0u, Store(target, 0, image));
    EXPECT_EQ(12u, ReadNextBand(10 * image.Stride()).Status);
}

TEST(StoreReplace, ALinkedTargetIsReplacedBehindTheLinkWhichStays) {
    Folder folder("replace-link");
    fs::create_directories(folder.Path / "real");
    std::string real = folder.At("real/picture.tif");
    WriteWholeFile(real, OldBytes);
    if (!MakeLink("real/picture.tif", folder.At("link.tif"))) GTEST_SKIP() << "no symbolic links here";
    ASSERT_TRUE(MakeLink("real/not-yet.tif", folder.At("dangling.tif")));
    // Wine makes links of the host system's own, which Windows calls do not
    // show as links: there the Windows path cannot be tried.
    if (!IsLink(folder.At("link.tif"))) GTEST_SKIP() << "links here do not show as links";
    StoreBitmap b = MakeStoreBitmap(4, 9, 5, 26, true);
    for (const char* link : {"link.tif", "dangling.tif"}) {
        SCOPED_TRACE(link);
        ASSERT_EQ(0u, Store(folder.At(link), 1, b));
        EXPECT_TRUE(IsLink(folder.At(link))) << "the link was replaced";
        EXPECT_TRUE(b.Bits == ReadTiff(folder.At(link)).Bits);
    }
    EXPECT_TRUE(b.Bits == ReadTiff(real).Bits);
    EXPECT_EQ((std::vector<std::string>{"dangling.tif", "link.tif", "real"}), folder.Entries());
    EXPECT_EQ(2u, std::distance(fs::directory_iterator(folder.Path / "real"), fs::directory_iterator()));
}

#ifndef _WIN32

TEST(StoreReplace, AnExistingTargetKeepsItsPermissionBitsANewOneTakesTheUmask) {
    Folder folder("replace-mode");
    StoreBitmap b = MakeStoreBitmap(1, 9, 5, 27);
    std::string existing = folder.At("existing.tif");
    WriteWholeFile(existing, OldBytes);
    ASSERT_EQ(0, chmod(existing.c_str(), 0640));
    ASSERT_EQ(0u, Store(existing, 0, b));
    struct stat st;
    ASSERT_EQ(0, stat(existing.c_str(), &st));
    EXPECT_EQ(0640u, st.st_mode & 07777);

    mode_t mask = umask(027);
    uint32_t status = Store(folder.At("new.tif"), 0, b);
    umask(mask);
    ASSERT_EQ(0u, status);
    ASSERT_EQ(0, stat(folder.At("new.tif").c_str(), &st));
    EXPECT_EQ(0640u, st.st_mode & 07777);
}
#endif

TEST(StoreReplace, AFileTheCallerMayNotWriteIsRefusedUntouched) {
#ifndef _WIN32
    if (geteuid() == 0) GTEST_SKIP() << "root may write any file";
#endif
    Folder folder("replace-read-only");
    std::string target = folder.At("read-only.tif");
    WriteWholeFile(target, OldBytes);
    // On Windows: the read-only attribute.
    fs::permissions(target, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    EXPECT_EQ(10u, Store(target, 0, MakeStoreBitmap(8, 4, 4, 28)));
    EXPECT_TRUE(ReadWholeFile(target) == OldBytes);
    EXPECT_EQ(std::vector<std::string>{"read-only.tif"}, folder.Entries());
    fs::permissions(target, fs::perms::owner_write, fs::perm_options::add);
}
