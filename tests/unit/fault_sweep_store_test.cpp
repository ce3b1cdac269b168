// Every file operation and allocation of a store fails in turn, as a short
// transfer and as a refusal: one part and several, uncompressed and LZW,
// strips of many rows and rows longer than a strip. The failing call must report
// the fault's status (10 examining the target or creating the new file, 3
// memory, 2 anything else), close and remove its new file and release the
// strip list, and the next store must write exactly the file a clean store
// writes. Over an existing file, every fault, a cancel at every row and a
// close request after every part leave that file byte for byte as it was
// and its folder with nothing new.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/faults.h"
#include "store_bitmap.h"
#include "temp_dir.h"
#include "vortiff.h"
#include "write/writer_state.h"

namespace {

struct StoreScenario {
    const char* Name;
    uint16_t BitCount;
    int32_t Width;
    int32_t Height;
    bool Lzw;
    std::vector<int32_t> Parts;  // rows of each part, from the top; empty: one call
    bool BigTiff = false;        // finished as BigTIFF (the classic limit lowered)
    bool Named = false;          // the new file named from the start, as where unnamed files are refused
};

const StoreScenario kScenarios[] = {
    {"rgb_strips_uncompressed", 24, 300, 30, false, {}},
    {"rgb_strips_lzw", 24, 300, 30, true, {}},
    {"palette_parts_uncompressed", 8, 1000, 30, false, {7, 16, 7}},
    {"four_bit_parts_lzw", 4, 1500, 20, true, {5, 15}},
    {"long_rows_uncompressed", 8, 9000, 3, false, {}},
    {"long_rows_parts_lzw", 32, 2100, 3, true, {2, 1}},
    // A row per strip and more strips than the strip list's first block
    // holds; the file is several output buffers long, and a part ends
    // inside one.
    {"many_strips_parts_uncompressed", 8, 4100, 260, false, {100, 160}},
    // BigTIFF: the first strip read back and copied, the 8-byte tables.
    {"big_tiff_parts_lzw", 8, 1000, 30, true, {10, 20}, true},
    {"big_tiff_long_rows_uncompressed", 24, 3000, 3, false, {}, true},
    {"big_tiff_named_parts_uncompressed", 8, 1000, 30, false, {10, 20}, true, true},
};

// Results of every call, then the file they left (empty when there is none).
struct StoreOutcome {
    std::vector<uint32_t> Results;
    std::vector<uint8_t> File;
};

// How a run ends early: progress says stop at a row (counted over all
// parts, from 1), or a close request follows a part (counted from 1).
struct RunEnd {
    uint32_t StopAtRow = 0;
    size_t CloseAfterPart = 0;
};

uint32_t RowsSeen = 0;
uint32_t StopAtRow = 0;
uint8_t VORTIFF_CALL CountRows(float fraction) {
    if (fraction == 1.0f) return 1;
    return ++RowsSeen == StopAtRow ? 0 : 1;
}

StoreOutcome RunStore(const StoreScenario& s, const StoreBitmap& bitmap, const std::string& path, RunEnd end = {}) {
    StoreOutcome out;
    RowsSeen = 0;
    StopAtRow = end.StopAtRow;
    uint32_t mode = s.Lzw ? 1 : 0;
    ClassicFileLimit = s.BigTiff ? 0 : LargestFileSize;
    bool namedBefore = UnnamedNewFilesDisabled;
    if (s.Named) UnnamedNewFilesDisabled = true;
    if (s.Parts.empty()) {
        out.Results.push_back(StoreTIFF(path.c_str(), mode, TIFFExtraInfo{}, bitmap.Header.data(), bitmap.Bits.data(), CountRows));
    } else {
        int32_t first = 0;
        for (size_t p = 0; p < s.Parts.size(); p++) {
            StoreBitmap part = BitmapRows(bitmap, first, s.Parts[p]);
            uint32_t partMode = mode + (p + 1 < s.Parts.size() ? 100 : 0);
            uint32_t r = StoreTIFF(path.c_str(), partMode, TIFFExtraInfo{}, part.Header.data(), part.Bits.data(), CountRows);
            out.Results.push_back(r);
            if (r != 0 && r != StatusMoreToCome) break;
            if (p + 1 == end.CloseAfterPart) {
                out.Results.push_back(StoreTIFF(nullptr, 0, TIFFExtraInfo{}, nullptr, nullptr, nullptr));
                break;
            }
            first += s.Parts[p];
        }
    }
    StopAtRow = 0;
    ClassicFileLimit = LargestFileSize;
    UnnamedNewFilesDisabled = namedBefore;
    if (FileExists(path)) out.File = ReadWholeFile(path);
    return out;
}

std::vector<std::string> FolderEntries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A folder holding one old file that a store over it must leave alone.
struct ExistingTarget {
    std::string Folder;
    std::string Path;
    std::vector<uint8_t> Old;

    explicit ExistingTarget(const std::string& name) : Folder(TempPath(name)), Path(Folder + "/old.tif") {
        std::filesystem::remove_all(Folder);
        std::filesystem::create_directories(Folder);
        for (uint32_t i = 0; i < 300; i++) Old.push_back(static_cast<uint8_t>(i * 7));
        WriteWholeFile(Path, Old);
    }
    // Whether the old file and nothing else is there.
    bool Intact() const { return ReadWholeFile(Path) == Old && FolderEntries(Folder) == std::vector<std::string>{"old.tif"}; }
    // Removes whatever a store left beside the old file; how many there were.
    size_t RemoveOthers() const {
        size_t removed = 0;
        for (const std::string& name : FolderEntries(Folder)) {
            if (name != "old.tif") removed += std::filesystem::remove(Folder + "/" + name) ? 1 : 0;
        }
        return removed;
    }
};

const FaultOp kStoreOps[] = {FaultInspect, FaultCreate, FaultWrite,   FaultSeek,  FaultPosition, FaultSync,
                             FaultClose,   FaultReplace, FaultReady, FaultAlloc, FaultRead};

uint8_t ExpectedStatus(FaultOp op) {
    if (op == FaultCreate || op == FaultInspect) return StatusOpenFailed;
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

    for (FaultOp op : kStoreOps) {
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
                EXPECT_EQ(0, LiveBlockCount()) << "the strip list was not released";
                StoreOutcome after = RunStore(s, bitmap, path);
                EXPECT_EQ(clean.Results, after.Results) << "the next store went otherwise";
                EXPECT_TRUE(clean.File == after.File) << "the next store wrote another file";
                if (testing::Test::HasFailure()) return;
            }
        }
    }
}

TEST_P(StoreFaultSweep, OverAnExistingFileEveryFaultKeepsItByteForByte) {
    const StoreScenario& s = GetParam();
    StoreBitmap bitmap = MakeStoreBitmap(s.BitCount, s.Width, s.Height, 12);
    ExistingTarget target(std::string("sweep-over-") + s.Name);
    for (FaultOp op : kStoreOps) {
        for (FaultKind kind : {FaultShort, FaultRefuse}) {
            for (uint32_t n = 1;; n++) {
                SCOPED_TRACE("op " + std::to_string(op) + " kind " + std::to_string(kind) + " call " + std::to_string(n));
                ArmFault(op, n, kind);
                StoreOutcome faulted = RunStore(s, bitmap, target.Path);
                bool fired = FaultFired();
                ClearFaults();
                if (!fired) {
                    // The clean store replaced the old file: put it back.
                    ASSERT_EQ(0u, faulted.Results.back());
                    WriteWholeFile(target.Path, target.Old);
                    break;
                }
                EXPECT_EQ(ExpectedStatus(op), faulted.Results.back());
                EXPECT_TRUE(target.Intact()) << "the failed store changed the old file or left one beside it";
                EXPECT_EQ(0, OpenFileCount());
                if (testing::Test::HasFailure()) return;
            }
        }
    }
}

TEST_P(StoreFaultSweep, CancelAtEveryRowAndCloseAfterEveryPartKeepTheOldFile) {
    const StoreScenario& s = GetParam();
    StoreBitmap bitmap = MakeStoreBitmap(s.BitCount, s.Width, s.Height, 13);
    ExistingTarget target(std::string("sweep-cancel-") + s.Name);
    std::vector<RunEnd> ends;
    for (uint32_t row = 1; row <= static_cast<uint32_t>(s.Height); row++) ends.push_back({row, 0});
    for (size_t part = 1; part < s.Parts.size(); part++) ends.push_back({0, part});
    for (const RunEnd& end : ends) {
        SCOPED_TRACE("stop at row " + std::to_string(end.StopAtRow) + ", close after part " +
                     std::to_string(end.CloseAfterPart));
        StoreOutcome out = RunStore(s, bitmap, target.Path, end);
        EXPECT_EQ(end.StopAtRow != 0 ? uint32_t{StatusCancelled} : 0u, out.Results.back());
        EXPECT_TRUE(target.Intact());
        EXPECT_EQ(0, OpenFileCount());
        // The same with a named new file whose removal is refused: status 2
        // (never 0), and that one file is all that is left.
        UnnamedNewFilesDisabled = true;
        ArmFault(FaultDelete, 1, FaultRefuse);
        out = RunStore(s, bitmap, target.Path, end);
        ClearFaults();
        UnnamedNewFilesDisabled = false;
        EXPECT_EQ(uint32_t{StatusShortTransfer}, out.Results.back());
        EXPECT_EQ(1u, target.RemoveOthers());
        EXPECT_TRUE(target.Intact());
        if (testing::Test::HasFailure()) return;
    }
}

INSTANTIATE_TEST_SUITE_P(Scenarios, StoreFaultSweep, testing::ValuesIn(kScenarios),
                         [](const testing::TestParamInfo<StoreScenario>& info) { return std::string(info.param.Name); });

}  // namespace
