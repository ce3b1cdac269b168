// Every file operation and allocation of a store, made to fail one at a
// time: the store ends with its status, leaves no file, closes what it
// opened, frees what it took, and the next store works.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/faults.h"
#include "store_bitmap.h"
#include "temp_dir.h"
#include "vortiff.h"

namespace {

struct Part {
    StoreBitmap Bitmap;
    uint32_t Mode;
};

struct Scenario {
    const char* Name;
    std::vector<Part> Parts;
};

// Splits a bitmap into parts of the given heights; all but the last stay open.
Scenario InParts(const char* name, const StoreBitmap& whole, std::vector<int32_t> heights, uint32_t mode) {
    Scenario s{name, {}};
    int32_t first = 0;
    for (size_t i = 0; i < heights.size(); i++) {
        bool last = i + 1 == heights.size();
        s.Parts.push_back({BitmapRows(whole, first, heights[i]), last ? mode : mode + 100});
        first += heights[i];
    }
    return s;
}

std::vector<Scenario> Scenarios() {
    return {
        InParts("uncompressed strips", MakeStoreBitmap(8, 100, 200, 1), {200}, 0),
        InParts("LZW strips", MakeStoreBitmap(24, 40, 300, 2), {300}, 1),
        InParts("LZW rows longer than a strip", MakeStoreBitmap(8, 9000, 12, 3), {12}, 1),
        InParts("uncompressed long rows in parts", MakeStoreBitmap(32, 2100, 6, 4), {2, 0, 4}, 0),
        InParts("LZW parts", MakeStoreBitmap(8, 100, 200, 5), {60, 60, 80}, 1),
    };
}

// Runs the parts until one fails; returns that status, or the last one.
uint32_t RunScenario(const Scenario& s, const std::string& path) {
    uint32_t status = 0;
    TIFFExtraInfo extra{};
    for (const Part& p : s.Parts) {
        status = StoreTIFF(path.c_str(), p.Mode, extra, p.Bitmap.Header.data(), p.Bitmap.Bits.data(), nullptr);
        if (status != (p.Mode >= 100 ? 100u : 0u)) break;
    }
    return status;
}

struct Fault {
    FaultOp Op;
    FaultKind Kind;
    uint32_t Want;
    const char* Name;
};

const Fault Faults[] = {
    {FaultWrite, FaultShort, 2, "short write"},
    {FaultWrite, FaultRefuse, 2, "refused write"},
    {FaultSeek, FaultRefuse, 2, "refused seek"},
    {FaultPosition, FaultRefuse, 2, "refused position"},
    {FaultClose, FaultRefuse, 2, "refused close"},
    {FaultAlloc, FaultRefuse, 3, "failed allocation"},
    {FaultCreate, FaultRefuse, 10, "failed create"},
    {FaultInspect, FaultRefuse, 10, "target not examined"},
    {FaultSync, FaultRefuse, 2, "refused flush to disk"},
    {FaultReplace, FaultRefuse, 2, "refused rename"},
    {FaultReady, FaultRefuse, 2, "target metadata not taken over"},
};

}  // namespace

TEST(StoreFaults, EveryFailingCallEndsStoreCleanly) {
    for (const Scenario& s : Scenarios()) {
        std::string path = TempPath("fault.tif");
        ASSERT_EQ(0u, RunScenario(s, path)) << s.Name;
        for (const Fault& f : Faults) {
            uint32_t fired = 0;
            for (uint32_t n = 1;; n++) {
                int32_t files = OpenFileCount();
                int32_t blocks = LiveBlockCount();
                std::remove(path.c_str());
                ArmFault(f.Op, n, f.Kind);
                uint32_t status = RunScenario(s, path);
                bool hit = FaultFired();
                ClearFaults();
                if (!hit) {
                    EXPECT_EQ(0u, status) << s.Name << ", " << f.Name << " " << n;
                    break;
                }
                fired++;
                std::string where = std::string(s.Name) + ", " + f.Name + " " + std::to_string(n);
                EXPECT_EQ(f.Want, status) << where;
                EXPECT_FALSE(FileExists(path)) << where;
                EXPECT_EQ(files, OpenFileCount()) << where;
                EXPECT_EQ(blocks, LiveBlockCount()) << where;
                ASSERT_EQ(0u, RunScenario(s, path)) << "store after " << where;
            }
            // Every image records its strips, long rows one a row.
            EXPECT_GT(fired, 0u) << s.Name << ", " << f.Name;
        }
    }
}

// Starting the write-back early is a hint: refused at any call, the store
// goes on and writes the same file. Files of a few MB ask for it a few times.
TEST(StoreFaults, RefusedWriteBackChangesNothing) {
    const Scenario scenarios[] = {
        InParts("uncompressed parts of several buffers", MakeStoreBitmap(8, 3001, 700, 7), {100, 550, 50}, 0),
        InParts("LZW of random bytes", MakeStoreBitmap(24, 1000, 700, 8), {700}, 1),
    };
    for (const Scenario& s : scenarios) {
        std::string path = TempPath("fault-write-back.tif");
        std::remove(path.c_str());
        ClearFaults();
        ASSERT_EQ(0u, RunScenario(s, path)) << s.Name;
        uint32_t calls = FaultCalls(FaultWriteBack);
        EXPECT_GT(calls, 1u) << s.Name;
        std::vector<uint8_t> clean = ReadWholeFile(path);
        for (uint32_t n = 1; n <= calls; n++) {
            std::remove(path.c_str());
            ArmFault(FaultWriteBack, n, FaultRefuse);
            uint32_t status = RunScenario(s, path);
            EXPECT_TRUE(FaultFired()) << s.Name << ", call " << n;
            ClearFaults();
            EXPECT_EQ(0u, status) << s.Name << ", call " << n;
            EXPECT_TRUE(clean == ReadWholeFile(path)) << s.Name << ", call " << n;
        }
    }
}

TEST(StoreFaults, CloseRequestReleasesStripsOfOpenImage) {
    std::string path = TempPath("fault-close.tif");
    int32_t files = OpenFileCount();
    int32_t blocks = LiveBlockCount();
    StoreBitmap b = MakeStoreBitmap(8, 8192, 5, 6);
    TIFFExtraInfo extra{};
    ASSERT_EQ(100u, StoreTIFF(path.c_str(), 100, extra, b.Header.data(), b.Bits.data(), nullptr));
    // The open image holds its strip list, in one block.
    EXPECT_EQ(blocks + 1, LiveBlockCount());
    EXPECT_EQ(files + 1, OpenFileCount());
    EXPECT_EQ(0u, StoreTIFF(path.c_str(), 0, extra, nullptr, nullptr, nullptr));
    EXPECT_EQ(blocks, LiveBlockCount());
    EXPECT_EQ(files, OpenFileCount());
    EXPECT_FALSE(FileExists(path));
}
