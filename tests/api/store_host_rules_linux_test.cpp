// Stores and reads that must follow the system's own rules for the host's
// files: links the kernel refuses to follow, ACLs and extended attributes,
// other owners, sticky folders, chattr flags, folders held between parts,
// forks, kills, closed standard streams and FIFOs. Cases that need other
// users run as root (as the test command does in CI), make their own users
// and remove them, and put back every setting they change.
#ifdef __linux__
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "api_binding.h"
#include "bitmap_stride.h"
#include "read_call.h"
#include "store_bitmap.h"
#include "temp_dir.h"
#include "tiff_vocabulary.h"

namespace fs = std::filesystem;

namespace {

const std::vector<uint8_t> OldBytes = {'o', 'l', 'd', ' ', 'b', 'y', 't', 'e', 's'};

uint32_t Store(const std::string& path, uint32_t mode, const StoreBitmap& b, ProgressCallback progress = nullptr) {
    return Api().Store(path.c_str(), mode, TIFFExtraInfo{}, b.Header.data(), b.Bits.data(), progress);
}

uint32_t CloseStore() { return Api().Store(nullptr, 0, TIFFExtraInfo{}, nullptr, nullptr, nullptr); }

// A folder of the test's own that other users may enter.
struct Folder {
    fs::path Path;
    explicit Folder(const std::string& name, mode_t mode = 0755) : Path(TempPath(name)) {
        chmod(Path.parent_path().c_str(), 0755);
        fs::remove_all(Path);
        fs::create_directories(Path);
        chmod(Path.c_str(), mode);
    }
    ~Folder() {
        std::error_code error;
        fs::remove_all(Path, error);
    }
    std::string At(const std::string& name) const { return (Path / name).string(); }
    size_t Count() const {
        return static_cast<size_t>(std::distance(fs::directory_iterator(Path), fs::directory_iterator()));
    }
};

// Runs a command, its output dropped; its exit status (or -1).
int Shell(const std::string& command) {
    FILE* out = popen((command + " 2>&1").c_str(), "r");
    if (out == nullptr) return -1;
    char sink[256];
    while (std::fgets(sink, sizeof sink, out) != nullptr) {
    }
    return pclose(out);
}

// Users and a group of the test's own, named after this process so that
// test runs at once do not meet: made at the start, removed at the end. bob
// is a member of the shared group; alice's files belong to it.
struct TestUsers {
    bool Made = false;
    uid_t Alice = 0, Bob = 0;
    gid_t Shared = 0, BobGroup = 0;
    const std::string Tag = std::to_string(getpid());
    const std::string AliceName = "vta" + Tag, BobName = "vtb" + Tag, SharedName = "vts" + Tag;
    TestUsers() {
        Remove();
        Made = Shell("groupadd " + SharedName) == 0 && Shell("useradd -M -U " + AliceName) == 0 &&
               Shell("useradd -M -U -G " + SharedName + " " + BobName) == 0;
        // (getpwnam answers in one shared record: each answer is read at once.)
        const passwd* a = Made ? getpwnam(AliceName.c_str()) : nullptr;
        if (a != nullptr) Alice = a->pw_uid;
        const passwd* b = Made ? getpwnam(BobName.c_str()) : nullptr;
        if (b != nullptr) Bob = b->pw_uid;
        if (b != nullptr) BobGroup = b->pw_gid;
        const group* g = Made ? getgrnam(SharedName.c_str()) : nullptr;
        if (g != nullptr) Shared = g->gr_gid;
        Made = a != nullptr && b != nullptr && g != nullptr && Alice != Bob;
    }
    ~TestUsers() { Remove(); }
    void Remove() const {
        for (const std::string& user : {BobName, AliceName}) Shell("userdel " + user);
        for (const std::string& group : {SharedName, BobName, AliceName}) Shell("groupdel " + group);
    }
};

// Runs work in a child process as uid (with its groups); its result is the
// child's exit code, 255 when it could not become uid or died.
int RunAs(uid_t uid, const std::function<int()>& work) {
    Api();  // loaded before the fork, so that the child shares nothing half made
    pid_t child = fork();
    if (child == 0) {
        const passwd* who = getpwuid(uid);
        if (who == nullptr || initgroups(who->pw_name, who->pw_gid) != 0 || setgid(who->pw_gid) != 0 ||
            setuid(uid) != 0) {
            _exit(255);
        }
        _exit(work());
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child) return 255;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 255;
}

// Ends a child at once, past every exit hook: a child forked from a process
// with other threads holds their copies, which a sanitizer would report.
[[noreturn]] void EndChild(int code) {
    syscall(SYS_exit_group, code);
    _exit(code);
}

// Runs work in a child process; its exit code, or 128 + the signal that ended it.
int InChild(const std::function<int()>& work) {
    Api();
    pid_t child = fork();
    if (child == 0) EndChild(work());
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A kernel setting, put back as it was. Tests that change one take a lock
// in the temporary folder for as long, so that two never interleave their
// changes and leave the setting changed.
struct SysctlSetting {
    std::string Path, Old;
    int Lock = -1;
    SysctlSetting(const std::string& path, const std::string& value) : Path(path) {
        const std::string lock = (fs::temp_directory_path() / "vortiff-kernel-setting.lock").string();
        Lock = open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (Lock >= 0) flock(Lock, LOCK_EX);
        std::ifstream in(path);
        std::getline(in, Old);
        std::ofstream(path) << value;
    }
    ~SysctlSetting() {
        if (!Old.empty()) std::ofstream(Path) << Old;
        if (Lock >= 0) close(Lock);
    }
};

bool Intact(const std::string& path) { return ReadWholeFile(path) == OldBytes; }

uint32_t ProgressCalls = 0;
uint8_t VORTIFF_CALL CountCalls(float) {
    ProgressCalls++;
    return 1;
}

struct stat StatOf(const std::string& path) {
    struct stat st {};
    stat(path.c_str(), &st);
    return st;
}

}  // namespace

TEST(StoreHostRules, ALinkTheKernelWouldNotFollowIsRefused) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root and another user";
    TestUsers users;
    ASSERT_TRUE(users.Made);
    SysctlSetting protect("/proc/sys/fs/protected_symlinks", "1");
    Folder shared("protected-links", 01777);
    Folder safe("protected-victim");
    const std::string victim = safe.At("root-only.tif");
    WriteWholeFile(victim, OldBytes);
    ASSERT_EQ(0, chmod(victim.c_str(), 0644));
    const std::string link = shared.At("out.tif");
    ASSERT_EQ(0, symlink(victim.c_str(), link.c_str()));
    ASSERT_EQ(0, lchown(link.c_str(), users.Alice, users.Alice));
    StoreBitmap b = MakeStoreBitmap(8, 16, 8, 31);
    EXPECT_EQ(10u, Store(link, 0, b));
    EXPECT_EQ(10u, Store(link, 100, b));
    EXPECT_EQ(10u, ReadTiff(link).Status);
    EXPECT_TRUE(Intact(victim));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(1u, shared.Count());
    // The same link of root's own is followed as before.
    ASSERT_EQ(0, lchown(link.c_str(), 0, 0));
    EXPECT_EQ(0u, Store(link, 0, b));
    EXPECT_TRUE(b.Bits == ReadTiff(victim).Bits);
}

TEST(StoreHostRules, AclAndExtendedAttributesStayAndNoRightIsWidened) {
    Folder folder("acl-kept");
    const std::string target = folder.At("acl.tif");
    WriteWholeFile(target, OldBytes);
    ASSERT_EQ(0, chmod(target.c_str(), 0640));
    const char comment[] = "kept";
    if (setxattr(target.c_str(), "user.comment", comment, 4, 0) != 0) GTEST_SKIP() << "no user attributes here";
    if (Shell("setfacl -m u:nobody:r--,g::r--,m::rw- " + target) != 0) GTEST_SKIP() << "no ACLs here";
    char before[256];
    ssize_t aclBytes = getxattr(target.c_str(), "system.posix_acl_access", before, sizeof before);
    ASSERT_GT(aclBytes, 0);
    const mode_t modeBefore = StatOf(target).st_mode & 07777;
    StoreBitmap b = MakeStoreBitmap(24, 9, 5, 32);
    for (uint32_t mode : {0u, 1u}) {
        ASSERT_EQ(0u, Store(target, mode, b));
        char after[256];
        ASSERT_EQ(aclBytes, getxattr(target.c_str(), "system.posix_acl_access", after, sizeof after));
        EXPECT_EQ(0, std::memcmp(before, after, static_cast<size_t>(aclBytes))) << "the ACL changed";
        char value[8] = {};
        EXPECT_EQ(4, getxattr(target.c_str(), "user.comment", value, sizeof value));
        EXPECT_STREQ(comment, value);
        EXPECT_EQ(modeBefore, StatOf(target).st_mode & 07777);
    }
    // A folder's default ACL gives a new file entries a target without an
    // ACL never had: the replacement does not keep them.
    Folder inherit("acl-default");
    if (Shell("setfacl -d -m u:nobody:rw- " + inherit.Path.string()) != 0) GTEST_SKIP() << "no default ACLs here";
    const std::string plain = inherit.At("plain.tif");
    WriteWholeFile(plain, OldBytes);
    Shell("setfacl -b " + plain);
    ASSERT_EQ(0, chmod(plain.c_str(), 0600));
    ASSERT_EQ(0u, Store(plain, 0, b));
    char none[64];
    EXPECT_LT(getxattr(plain.c_str(), "system.posix_acl_access", none, sizeof none), 0);
    EXPECT_EQ(0600u, StatOf(plain).st_mode & 07777);
}

// A sparse classic file whose one strip starts below 4 GiB and ends above
// it (uncompressed, or PackBits in literal runs), with one bilevel row of
// 4,096 pixels of its own pattern per 512 bytes.
struct StripAcross4GiB {
    static constexpr uint32_t Width = 4096, Height = 256, RowBytes = Width / 8;
    std::vector<uint8_t> Rows;  // the image's bytes, top row first
    std::string Path;
    bool Made = false;

    StripAcross4GiB(const std::string& name, uint16_t compression) : Path(TempPath(name)) {
        Rows.resize(static_cast<size_t>(RowBytes) * Height);
        for (size_t i = 0; i < Rows.size(); i++) Rows[i] = static_cast<uint8_t>((i / RowBytes) * 37 + i * 7 + 1);
        std::vector<uint8_t> strip;
        for (size_t i = 0; i < Rows.size(); i += 128) {
            if (compression != CompressionNone) strip.push_back(127);  // a literal run of the next 128 bytes
            strip.insert(strip.end(), Rows.begin() + static_cast<ptrdiff_t>(i),
                         Rows.begin() + static_cast<ptrdiff_t>(i + 128));
        }
        // Half the strip below 2^32, half above, at no block boundary.
        const uint64_t stripAt = 0x100000000ull - strip.size() / 2 - 1000;
        std::vector<uint8_t> head = Directory(compression, static_cast<uint32_t>(stripAt),
                                              static_cast<uint32_t>(strip.size()));
        int fd = open(Path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0) return;
        Made = pwrite(fd, head.data(), head.size(), 0) == static_cast<ssize_t>(head.size()) &&
               pwrite(fd, strip.data(), strip.size(), static_cast<off_t>(stripAt)) ==
                   static_cast<ssize_t>(strip.size());
        close(fd);
    }
    ~StripAcross4GiB() { std::remove(Path.c_str()); }

    static std::vector<uint8_t> Directory(uint16_t compression, uint32_t stripAt, uint32_t stripBytes) {
        std::vector<uint8_t> head(8 + 2 + 9 * 12 + 4, 0);
        auto put16 = [&](size_t at, uint32_t v) {
            head[at] = static_cast<uint8_t>(v);
            head[at + 1] = static_cast<uint8_t>(v >> 8);
        };
        auto put32 = [&](size_t at, uint32_t v) {
            put16(at, v & 0xFFFF);
            put16(at + 2, v >> 16);
        };
        head[0] = head[1] = 'I';
        put16(2, VersionClassic);
        put32(4, 8);
        put16(8, 9);
        const uint32_t entries[9][3] = {{TagImageWidth, TypeLong, Width},
                                        {TagImageLength, TypeLong, Height},
                                        {TagBitsPerSample, TypeShort, 1},
                                        {TagCompression, TypeShort, compression},
                                        {TagPhotometric, TypeShort, PhotometricBlackIsZero},
                                        {TagStripOffsets, TypeLong, stripAt},
                                        {TagSamplesPerPixel, TypeShort, 1},
                                        {TagRowsPerStrip, TypeLong, Height},
                                        {TagStripByteCounts, TypeLong, stripBytes}};
        for (size_t i = 0; i < 9; i++) {
            size_t at = 10 + i * 12;
            put16(at, entries[i][0]);
            put16(at + 2, entries[i][1]);
            put32(at + 4, 1);
            put32(at + 8, entries[i][2]);
        }
        return head;
    }
};

// Every read mode gets the strip's own bytes, never the file's first ones.
TEST(StoreHostRules, AStripAcross4GiBReadsItsOwnBytes) {
    auto bit = [](const uint8_t* row, uint32_t x) { return (row[x / 8] >> (7 - x % 8)) & 1; };
    const uint32_t width = StripAcross4GiB::Width, rowBytes = StripAcross4GiB::RowBytes;
    struct Case {
        const char* Name;
        uint32_t Mode;
        int32_t Reduction;
        int32_t Buffer;  // QueriedSize: the whole image
    };
    const Case cases[] = {{"top down", ModeTopDown, 1, QueriedSize},
                          {"bottom up", ModeBottomUp, 1, QueriedSize},
                          {"reduced by 3", ModeTopDown, 3, QueriedSize},
                          {"bands of 7 rows", ModeTopDown, 1, 7 * static_cast<int32_t>(rowBytes)},
                          {"bottom-up bands of 7 rows", ModeBottomUp, 1, 7 * static_cast<int32_t>(rowBytes)}};
    for (uint16_t compression : {CompressionNone, CompressionPackBits}) {
        StripAcross4GiB file("across-4gib.tif", compression);
        if (!file.Made) GTEST_SKIP() << "no sparse file of 4 GiB here";
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.Name) + ", compression " + std::to_string(compression));
            std::vector<std::pair<uint32_t, std::vector<uint8_t>>> rows;  // (row, bytes) as delivered
            ReadOutcome band = ReadTiff(file.Path, c.Mode, c.Reduction, c.Buffer);
            const uint32_t step = static_cast<uint32_t>(c.Reduction);
            uint32_t next = c.Mode == ModeBottomUp && c.Buffer != QueriedSize ? StripAcross4GiB::Height : 0;
            for (;;) {
                ASSERT_TRUE(band.Status == 0 || band.Status == 100) << band.Status;
                uint32_t bandRows = static_cast<uint32_t>(band.Height());
                size_t stride = static_cast<size_t>(BitmapRowStride(1, static_cast<uint64_t>(band.Width())));
                if (c.Mode == ModeBottomUp && c.Buffer != QueriedSize) next -= bandRows;
                for (uint32_t r = 0; r < bandRows; r++) {
                    const uint8_t* row = band.Bits.data() + (bandRows - 1 - r) * stride;
                    rows.emplace_back((next + r) * step, std::vector<uint8_t>(row, row + stride));
                }
                if (!(c.Mode == ModeBottomUp && c.Buffer != QueriedSize)) next += bandRows;
                if (band.Status == 0) break;
                band = ReadNextBand(c.Buffer);
            }
            ASSERT_EQ((StripAcross4GiB::Height + step - 1) / step, rows.size());
            for (const auto& row : rows) {
                const uint8_t* want = file.Rows.data() + static_cast<size_t>(row.first) * rowBytes;
                for (uint32_t x = 0; x < width / step; x++) {
                    ASSERT_EQ(bit(want, x * step), bit(row.second.data(), x)) << "row " << row.first << " pixel " << x * step;
                }
            }
        }
    }
}

TEST(StoreHostRules, ForkedChildrenLeaveTheParentsStoreAlone) {
    Folder folder("fork-store");
    const std::string target = folder.At("parts.tif");
    WriteWholeFile(target, OldBytes);
    StoreBitmap b = MakeStoreBitmap(8, 20, 12, 33, true);
    ASSERT_EQ(100u, Store(target, 100, BitmapRows(b, 0, 6)));
    // A child that ends normally runs the unload hook over its copy.
    EXPECT_EQ(0, InChild([] {
        std::exit(0);
        return 0;
    }));
    // A child that abandons its copy of the open image removes nothing either.
    EXPECT_EQ(0, InChild([] { return static_cast<int>(CloseStore()); }));
    EXPECT_TRUE(Intact(target));
    ASSERT_EQ(0u, Store(target, 0, BitmapRows(b, 6, 6)));
    EXPECT_TRUE(b.Bits == ReadTiff(target).Bits);
    EXPECT_EQ(1u, folder.Count());
}

namespace {

std::atomic<int> SlowRows{0};
uint8_t VORTIFF_CALL SlowProgress(float) {
    SlowRows++;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return 1;
}

// Stops for good at the third row: the call never ends.
uint8_t VORTIFF_CALL StuckProgress(float) {
    if (++SlowRows >= 3) {
        for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    return 1;
}

}  // namespace

TEST(StoreHostRules, AForkDuringAnotherThreadsCallLeavesTheChildALockItCanTake) {
    Folder folder("fork-lock");
    const std::string target = folder.At("busy.tif");
    StoreBitmap b = MakeStoreBitmap(8, 16, 100, 34);
    SlowRows = 0;
    uint32_t busyStatus = 99;
    std::thread busy([&] { busyStatus = Store(target, 0, b, SlowProgress); });
    while (SlowRows < 3) std::this_thread::yield();
    int child = InChild([&] {
        alarm(10);  // a lock left held would hang here
        StoreBitmap small = MakeStoreBitmap(8, 4, 4, 35);
        return Store(folder.At("child.tif"), 0, small) == 0 ? 0 : 1;
    });
    busy.join();
    EXPECT_EQ(0, child);
    EXPECT_EQ(0u, busyStatus);
    EXPECT_TRUE(b.Bits == ReadTiff(target).Bits);
    EXPECT_EQ(0u, Store(folder.At("parent.tif"), 0, b));
}

TEST(StoreHostRules, APartedStoreHoldsItsFolderAcrossChdirAndRenames) {
    Folder folder("held-folder");
    StoreBitmap b = MakeStoreBitmap(8, 10, 8, 36, true);
    const fs::path before = fs::current_path();
    fs::create_directories(folder.Path / "a");
    fs::current_path(folder.Path / "a");
    ASSERT_EQ(100u, Store("relative.tif", 100, BitmapRows(b, 0, 4)));
    fs::current_path(before);
    fs::rename(folder.Path / "a", folder.Path / "b");
    EXPECT_EQ(0u, Store("relative.tif", 0, BitmapRows(b, 4, 4)));
    EXPECT_TRUE(b.Bits == ReadTiff(folder.At("b/relative.tif")).Bits);
    EXPECT_FALSE(FileExists(before.string() + "/relative.tif"));
    // A close request after the folder moved removes what it must.
    ASSERT_EQ(100u, Store(folder.At("b/second.tif"), 100, BitmapRows(b, 0, 4)));
    fs::rename(folder.Path / "b", folder.Path / "c");
    EXPECT_EQ(0u, CloseStore());
    EXPECT_EQ((std::vector<fs::path>{folder.Path / "c" / "relative.tif"}),
              std::vector<fs::path>(fs::directory_iterator(folder.Path / "c"), fs::directory_iterator()));
}

TEST(StoreHostRules, ModeAndOwnerAreThoseAtTheRename) {
    Folder folder("late-mode");
    const std::string target = folder.At("late.tif");
    WriteWholeFile(target, OldBytes);
    ASSERT_EQ(0, chmod(target.c_str(), 0664));
    StoreBitmap b = MakeStoreBitmap(8, 10, 8, 37, true);
    ASSERT_EQ(100u, Store(target, 100, BitmapRows(b, 0, 4)));
    ASSERT_EQ(0, chmod(target.c_str(), 0600));
    ASSERT_EQ(0u, Store(target, 0, BitmapRows(b, 4, 4)));
    EXPECT_EQ(0600u, StatOf(target).st_mode & 07777);

    if (geteuid() != 0) GTEST_SKIP() << "needs root and other users";
    TestUsers users;
    ASSERT_TRUE(users.Made);
    ASSERT_EQ(0, chmod(folder.Path.c_str(), 0777));
    ASSERT_EQ(0, chown(target.c_str(), users.Alice, users.Shared));
    ASSERT_EQ(0, chmod(target.c_str(), 0664));
    EXPECT_EQ(0, RunAs(users.Bob, [&] { return static_cast<int>(Store(target, 0, b)); }));
    struct stat st = StatOf(target);
    EXPECT_EQ(users.Bob, st.st_uid) << "bob cannot give the file away";
    EXPECT_EQ(users.Shared, st.st_gid) << "the group is kept where the owner cannot be";
    EXPECT_EQ(0664u, st.st_mode & 07777);
    // Root keeps both.
    ASSERT_EQ(0, chown(target.c_str(), users.Alice, users.Shared));
    ASSERT_EQ(0u, Store(target, 0, b));
    EXPECT_EQ(users.Alice, StatOf(target).st_uid);
    EXPECT_EQ(users.Shared, StatOf(target).st_gid);
}

TEST(StoreHostRules, ATargetTheRenameCannotReplaceIsRefusedBeforeAnyRow) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root and other users";
    TestUsers users;
    ASSERT_TRUE(users.Made);
    StoreBitmap b = MakeStoreBitmap(8, 10, 8, 38);
    struct Case {
        const char* Name;
        mode_t FolderMode;
        const char* Flag;  // chattr flag on the target, or ""
        uid_t Runner;      // 0: root
    };
    const Case cases[] = {
        {"another user's file in a sticky folder", 01777, "", users.Bob},
        {"a writable file in a folder the caller may not write", 0755, "", users.Bob},
        {"an append-only file", 0755, "+a", 0},
        {"an immutable file", 0755, "+i", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Folder folder("rename-rights", c.FolderMode);
        const std::string target = folder.At("theirs.tif");
        WriteWholeFile(target, OldBytes);
        ASSERT_EQ(0, chown(target.c_str(), users.Alice, users.Alice));
        ASSERT_EQ(0, chmod(target.c_str(), 0666));
        if (c.Flag[0] != '\0' && Shell(std::string("chattr ") + c.Flag + " " + target) != 0) {
            std::printf("no chattr flags here: %s not tried\n", c.Name);
            continue;
        }
        auto attempt = [&] {
            ProgressCalls = 0;
            uint32_t one = Store(target, 0, b, CountCalls);
            uint32_t parts = Store(target, 100, b, CountCalls);
            if (parts == 100) CloseStore();
            return one == 10 && parts == 10 && ProgressCalls == 0 ? 0 : static_cast<int>(one * 1000 + parts) % 250 + 1;
        };
        EXPECT_EQ(0, c.Runner == 0 ? attempt() : RunAs(c.Runner, attempt));
        if (c.Flag[0] != '\0') Shell(std::string("chattr -a -i ") + target);
        EXPECT_TRUE(Intact(target));
        EXPECT_EQ(1u, folder.Count());
    }
}

TEST(StoreHostRules, AKilledStoreOrAnExitDuringAStoreLeavesNoFile) {
    Folder folder("killed-store");
    const std::string target = folder.At("killed.tif");
    WriteWholeFile(target, OldBytes);
    StoreBitmap b = MakeStoreBitmap(8, 16, 50, 39);
    EXPECT_EQ(128 + SIGKILL, InChild([&] {
        if (Store(target, 100, b) != 100) return 1;
        raise(SIGKILL);
        return 2;
    }));
    // exit() on one thread while another is inside a store: the unload hook
    // must not touch the store's state, and nothing is left.
    EXPECT_EQ(0, InChild([&] {
        SlowRows = 0;
        std::thread([&] { Store(target, 0, b, StuckProgress); }).detach();
        while (SlowRows < 3) std::this_thread::yield();
        std::exit(0);
        return 1;
    }));
    EXPECT_TRUE(Intact(target));
    EXPECT_EQ(1u, folder.Count());
}

TEST(StoreHostRules, ReadingAFifoNeitherOpensItNorLetsItsWriterGoOn) {
    Folder folder("fifo-read");
    const std::string fifo = folder.At("pipe.tif");
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    pid_t writer = fork();
    if (writer == 0) {
        int fd = open(fifo.c_str(), O_WRONLY);  // waits for a reader
        _exit(fd >= 0 ? 3 : 4);
    }
    ASSERT_GT(writer, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(10u, ReadTiff(fifo).Status);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    int status = 0;
    EXPECT_EQ(0, waitpid(writer, &status, WNOHANG)) << "the writer's open went through";
    kill(writer, SIGKILL);
    waitpid(writer, &status, 0);
}

// A daemon (a session leader with no terminal) that reads a terminal's name
// must not make it its controlling terminal.
TEST(StoreHostRules, ReadingATerminalNeverMakesItTheControllingOne) {
    EXPECT_EQ(0, InChild([] {
        if (setsid() < 0) return 1;
        int master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return 2;
        const std::string terminal = ptsname(master);
        if (ReadTiff(terminal).Status != 10) return 3;
        int tty = open("/dev/tty", O_RDWR | O_NOCTTY);
        return tty < 0 ? 0 : 4;
    }));
}

TEST(StoreHostRules, WithStandardStreamsClosedTheHostsOutputStaysOutOfTheFiles) {
    Folder folder("closed-streams");
    const std::string target = folder.At("daemon.tif");
    StoreBitmap b = MakeStoreBitmap(8, 16, 8, 40, true);
    ASSERT_EQ(0u, Store(target, 0, b));
    EXPECT_EQ(0, InChild([&] {
        close(0);
        close(1);
        close(2);
        if (Store(folder.At("out.tif"), 100, BitmapRows(b, 0, 4)) != 100) return 1;
        // A read left open in bands holds its file meanwhile.
        if (ReadTiff(target, ModeTopDown, 1, 2 * b.Stride()).Status != 100) return 2;
        std::printf("rows stored\n");
        std::fflush(stdout);
        for (int fd = 0; fd <= 2; fd++) {
            if (fcntl(fd, F_GETFD) != -1) return 3 + fd;  // a library file took a standard stream's number
        }
        if (Store(folder.At("out.tif"), 0, BitmapRows(b, 4, 4)) != 0) return 6;
        return CloseReadSide() == 0 ? 0 : 7;
    }));
    EXPECT_TRUE(b.Bits == ReadTiff(folder.At("out.tif")).Bits);
}

#endif
