// Every file operation and allocation of a store fails in turn, as a short
// transfer and as a refusal: one part and several, uncompressed and LZW,
// strips of many rows and single-strip mode. The failing call must report
// the fault's status (10 create, 3 memory, 2 anything else), close and delete
// its file and release the strip list, and the next store must write exactly
// the file a clean store writes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/faults.h"
#include "store_bitmap.h"
#include "temp_dir.h"
#include "vortiff.h"

namespace {

struct StoreScenario {
    const char* Name;
    uint16_t BitCount;
    int32_t Width;
    int32_t Height;
    bool Lzw;
    std::vector<int32_t> Parts;  // rows of each part, from the top; empty: one call
};

const StoreScenario kScenarios[] = {
    {"rgb_strips_uncompressed", 24, 300, 30, false, {}},
    {"rgb_strips_lzw", 24, 300, 30, true, {}},
    {"palette_parts_uncompressed", 8, 1000, 30, false, {7, 16, 7}},
    {"four_bit_parts_lzw", 4, 1500, 20, true, {5, 15}},
    {"single_strip_uncompressed", 8, 9000, 3, false, {}},
    {"single_strip_parts_lzw", 32, 2100, 3, true, {2, 1}},
};

// Results of every call, then the file they left (empty when there is none).
struct StoreOutcome {
    std::vector<uint32_t> Results;
    std::vector<uint8_t> File;
};

StoreOutcome RunStore(const StoreScenario& s, const StoreBitmap& bitmap, const std::string& path) {
    StoreOutcome out;
    uint32_t mode = s.Lzw ? 1 : 0;
    if (s.Parts.empty()) {
        out.Results.push_back(StoreTIFF(path.c_str(), mode, TIFFExtraInfo{}, bitmap.Header.data(), bitmap.Bits.data(), nullptr));
    } else {
        int32_t first = 0;
        for (size_t p = 0; p < s.Parts.size(); p++) {
            StoreBitmap part = BitmapRows(bitmap, first, s.Parts[p]);
            uint32_t partMode = mode + (p + 1 < s.Parts.size() ? 100 : 0);
            uint32_t r = StoreTIFF(path.c_str(), partMode, TIFFExtraInfo{}, part.Header.data(), part.Bits.data(), nullptr);
            out.Results.push_back(r);
            if (r != 0 && r != StatusMoreToCome) break;
            first += s.Parts[p];
        }
    }
    if (FileExists(path)) out.File = ReadWholeFile(path);
    return out;
}

uint8_t ExpectedStatus(FaultOp op) {
    if (op == FaultCreate) return StatusOpenFailed;
    return op == FaultAlloc ? StatusNoMemory : StatusShortTransfer;
}

class StoreFaultSweep : public testing::TestWithParam<StoreScenario> {};

TEST_P(StoreFaultSweep, EveryFailedOperationDeletesTheFileAndLeavesNothing) {
    const StoreScenario& s = GetParam();
    StoreBitmap bitmap = MakeStoreBitmap(s.BitCount, s.Width, s.Height, 11);
    std::string path = TempPath(std::string("sweep-") + s.Name + ".tif");
    StoreOutcome clean = RunStore(s, bitmap, path);
    ASSERT_EQ(0u, clean.Results.back());
    ASSERT_FALSE(clean.File.empty());
    ASSERT_EQ(0, OpenFileCount());
    ASSERT_EQ(0, LiveBlockCount());

    const FaultOp ops[] = {FaultCreate, FaultWrite, FaultSeek, FaultPosition, FaultClose, FaultAlloc};
    for (FaultOp op : ops) {
        for (FaultKind kind : {FaultShort, FaultRefuse}) {
            for (uint32_t n = 1;; n++) {
                SCOPED_TRACE("op " + std::to_string(op) + " kind " + std::to_string(kind) + " call " + std::to_string(n));
                std::remove(path.c_str());
                ArmFault(op, n, kind);
                StoreOutcome faulted = RunStore(s, bitmap, path);
                bool fired = FaultFired();
                ClearFaults();
                if (!fired) {
                    EXPECT_EQ(clean.Results, faulted.Results);
                    break;
                }
                EXPECT_EQ(ExpectedStatus(op), faulted.Results.back()) << "the call that met the fault";
                EXPECT_TRUE(faulted.File.empty()) << "the failed image left its file";
                EXPECT_EQ(0, OpenFileCount()) << "the output stayed open";
                EXPECT_EQ(0, LiveBlockCount()) << "strip-list cells were not released";
                StoreOutcome after = RunStore(s, bitmap, path);
                EXPECT_EQ(clean.Results, after.Results) << "the next store went otherwise";
                EXPECT_TRUE(clean.File == after.File) << "the next store wrote another file";
                if (testing::Test::HasFailure()) return;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Scenarios, StoreFaultSweep, testing::ValuesIn(kScenarios),
                         [](const testing::TestParamInfo<StoreScenario>& info) { return std::string(info.param.Name); });

}  // namespace
