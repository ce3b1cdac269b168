// Tiles decoded by worker threads must give exactly the serial read: the
// same status, header, bits and progress sequence for every call of a read
// (whole, bands through the tile-row cache or past its budget, reductions,
// windows), whatever the tiles hold (damaged, short, missing), wherever the
// host stops it and whichever thread cannot be started; and no thread
// outlives a call.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "bitmap_expect.h"
#include "lzw_stream_builder.h"
#include "old_lzw_encoder.h"
#include "path_equivalence.h"
#include "read/tile_row_cache.h"
#include "temp_dir.h"
#include "tiled_tiff.h"
#include "worker_reads.h"
#include "zlib_streams.h"

namespace {

std::vector<uint8_t> DeflatedTile(const std::vector<uint8_t>& raw) { return ZlibCompress(raw, {6, Z_DEFAULT_STRATEGY, 15, 0}); }

struct TileKind {
    const char* Name;
    uint32_t Bits, Width, Length;
    TileShape Shape;
    ByteOrder Order;
};

const TileKind Kinds[] = {
    {"RGB LZW 16 x 16", 24, 50, 41, {16, 16, 5, 1}, ByteOrder::Little},
    {"RGB LZW 7 x 5, differenced", 24, 33, 22, {7, 5, 5, 2}, ByteOrder::Big},
    {"RGB Deflate 16 x 8, differenced", 24, 45, 30, {16, 8, 8, 2, 0x5A, DeflatedTile}, ByteOrder::Little},
    {"CMYK Adobe Deflate 13 x 3", 32, 30, 10, {13, 3, 32946, 1, 0x5A, DeflatedTile}, ByteOrder::Big},
    {"8-bit LZW 17 x 1", 8, 40, 7, {17, 1, 5, 1}, ByteOrder::Little},
    {"4-bit LZW 16 x 16", 4, 37, 20, {16, 16, 5, 1}, ByteOrder::Little},
    {"1-bit Deflate 9 x 4", 1, 45, 13, {9, 4, 8, 1, 0x5A, DeflatedTile}, ByteOrder::Little},
    {"RGB PackBits 16 x 16", 24, 40, 35, {16, 16, 32773, 1}, ByteOrder::Little},
    {"RGB LZW one tile larger than the image", 24, 20, 9, {64, 48, 5, 1}, ByteOrder::Little},
};

TestImage ImageOf(const TileKind& k) { return TestImage{k.Width, k.Length, k.Bits, 0, k.Bits * 7 + k.Width, k.Order}; }

std::string TiledFile(const TileKind& k, const std::vector<std::vector<uint8_t>>& rows) {
    return TiledTiff(ImageOf(k), rows, k.Shape).Write(TempPath("tile-workers.tif"));
}

// Band reads go through the tile-row cache whole, in part (three rows of it)
// and not at all.
TEST(TileWorkers, EveryModeReadsAsSerially) {
    for (const TileKind& k : Kinds) {
        const TestImage image = ImageOf(k);
        const std::string path = TiledFile(k, RandomRows(image));
        const uint64_t kept = TileRowCacheBudget;
        const uint64_t stride = (static_cast<uint64_t>(k.Bits) * k.Width + 31) / 32 * 4;
        for (uint64_t budget : {kept, 3 * stride, uint64_t{0}}) {
            TileRowCacheBudget = budget;
            ExpectWorkersAgree(std::string(k.Name) + ", cache budget " + std::to_string(budget), path);
        }
        TileRowCacheBudget = kept;
        if (k.Shape.Width < k.Width) {
            EXPECT_GT(ReadAs(path, Scripts[0], 1).MostThreads, 0) << k.Name << ": no worker ran";
        }
    }
}

// A tile's bytes that fail it in one way.
enum class Damage { Garbage, Halved, Missing, Empty, PastTheEnd, NotInTheTable };

struct DamageCase {
    Damage Kind;
    const char* Name;
};

const DamageCase Damages[] = {{Damage::Garbage, "garbage"},
                              {Damage::Halved, "half its bytes"},
                              {Damage::Missing, "offset past the file"},
                              {Damage::Empty, "no bytes"},
                              {Damage::PastTheEnd, "its bytes cut by the file's end"},
                              {Damage::NotInTheTable, "tables that end before it"}};

// The file with tile k damaged; PastTheEnd puts that tile last in the file,
// its count running a MiB past the end, with its second half gone.
std::string DamagedFile(const TileKind& kind, std::vector<std::vector<uint8_t>> tiles, uint32_t k, Damage damage) {
    TiffBuilder b = TiledTiffFields(ImageOf(kind), kind.Shape);
    if (damage == Damage::Garbage) {
        for (size_t i = 0; i < tiles[k].size(); i++) tiles[k][i] = static_cast<uint8_t>(0xFF - i * 37);
    }
    if (damage == Damage::Halved || damage == Damage::PastTheEnd) tiles[k].resize(tiles[k].size() / 2);
    if (damage == Damage::Empty) tiles[k].clear();
    if (damage == Damage::NotInTheTable) tiles.resize(k);
    std::vector<uint32_t> offsets(tiles.size()), counts(tiles.size());
    for (uint32_t i = 0; i < tiles.size(); i++) {
        if (damage == Damage::PastTheEnd && i == k) continue;
        offsets[i] = b.AddData(tiles[i]);
        counts[i] = static_cast<uint32_t>(tiles[i].size());
    }
    if (damage == Damage::PastTheEnd) {
        offsets[k] = b.AddData(tiles[k]);
        counts[k] = static_cast<uint32_t>(tiles[k].size()) * 2 + (1u << 20);
    }
    if (damage == Damage::Missing) offsets[k] = 1u << 30;
    if (tiles.empty()) {
        offsets.push_back(0);
        counts.push_back(0);
    }
    b.Tag(324, TypeLong, offsets).Tag(325, TypeLong, counts);
    return b.Write(TempPath("damaged-tiles.tif"));
}

TEST(TileWorkers, DamageAtEveryTileFailsAsSerially) {
    const TileKind kinds[] = {{"RGB LZW 8 x 4", 24, 29, 11, {8, 4, 5, 1}, ByteOrder::Little},
                              {"RGB Deflate 8 x 4, differenced", 24, 22, 9, {8, 4, 8, 2, 0x5A, DeflatedTile}, ByteOrder::Big},
                              // More tiles than the two forced workers' slots: placed tiles past
                              // a failure are put back from slots that held other tiles before.
                              {"RGB LZW 4 x 4, past the ring", 24, 26, 11, {4, 4, 5, 1}, ByteOrder::Little}};
    const ReadScript scripts[] = {Scripts[0], Scripts[3], Scripts[6], Scripts[8]};
    for (const TileKind& kind : kinds) {
        const TestImage image = ImageOf(kind);
        const auto tiles = EncodedTiles(image, RandomRows(image), kind.Shape);
        for (uint32_t k = 0; k < tiles.size(); k++) {
            for (const DamageCase& d : Damages) {
                if (d.Kind == Damage::NotInTheTable && k == 0) continue;  // tables of no tile are refused early
                const std::string path = DamagedFile(kind, tiles, k, d.Kind);
                for (const ReadScript& s : scripts) {
                    ExpectSameReads(std::string(kind.Name) + ", tile " + std::to_string(k) + " " + d.Name + ", " + s.Name,
                                    ReadAs(path, s, -1), ReadAs(path, s, 1));
                }
            }
        }
    }
}

// Workers leave tiles in the bit order before TIFF 6.0 to the calling
// thread, which tells them apart tile by tile.
TEST(TileWorkers, OldStyleLzwTilesAmongNewOnesReadAsSerially) {
    const TileKind kind{"RGB LZW 8 x 4, every third tile old-style", 24, 29, 23, {8, 4, 5, 1}, ByteOrder::Little};
    const TestImage image = ImageOf(kind);
    const auto rows = RandomRows(image);
    std::vector<std::vector<uint8_t>> tiles = TilesOfRows(image, rows, kind.Shape);
    for (size_t k = 0; k < tiles.size(); k++) tiles[k] = k % 3 == 1 ? OldLzwEncode(tiles[k]) : LzwEncode(tiles[k]);
    TiffBuilder b = TiledTiffFields(image, kind.Shape);
    std::vector<uint32_t> offsets, counts;
    for (const auto& t : tiles) {
        offsets.push_back(b.AddData(t));
        counts.push_back(static_cast<uint32_t>(t.size()));
    }
    const std::string path = b.Tag(324, TypeLong, offsets).Tag(325, TypeLong, counts).Write(TempPath("old-lzw-tiles.tif"));
    ExpectWorkersAgree(kind.Name, path);
    const Transcript whole = ReadAs(path, Scripts[0], 1);
    const std::vector<uint8_t> expect = ExpectedBitmap(image, rows);
    ASSERT_LE(expect.size(), whole.Bits.size());
    EXPECT_TRUE(std::equal(expect.begin(), expect.end(), whole.Bits.begin())) << kind.Name;
}

TEST(TileWorkers, StopAtEveryRowAsSerially) {
    const TileKind kind{"RGB LZW 8 x 4", 24, 29, 23, {8, 4, 5, 1}, ByteOrder::Little};
    const std::string path = TiledFile(kind, RandomRows(ImageOf(kind)));
    for (const ReadScript& s : {Scripts[0], Scripts[2], Scripts[4], Scripts[6], Scripts[8]}) {
        for (uint32_t stop = 1; stop <= kind.Length + 1; stop++) {
            Transcript serial = ReadAs(path, s, -1, stop), workers = ReadAs(path, s, 1, stop);
            ExpectSameReads(std::string(s.Name) + ", stopped at progress call " + std::to_string(stop), serial, workers);
        }
    }
}

TEST(TileWorkers, AThreadThatCannotStartLeavesFewerWorkers) {
    const TileKind kind{"8-bit LZW 8 x 8", 8, 61, 37, {8, 8, 5, 1}, ByteOrder::Little};
    const std::string path = TiledFile(kind, RandomRows(ImageOf(kind)));
    for (const ReadScript& s : {Scripts[0], Scripts[3], Scripts[7]}) {
        const Transcript serial = ReadAs(path, s, -1);
        for (uint32_t nth = 1; nth <= 3; nth++) {
            ArmFault(FaultThread, nth, FaultRefuse);
            const Transcript workers = ReadAs(path, s, 1);
            const bool fired = FaultFired();
            ClearFaults();
            ExpectSameReads(std::string(s.Name) + ", thread " + std::to_string(nth) + " not started", serial, workers);
            if (nth == 1) {
                EXPECT_TRUE(fired) << s.Name << ": no thread was started";
            }
        }
    }
}

// A host that forks from its progress callback: the child goes on with the
// read serially, with the tiles the workers had placed ahead of it put back
// first, and both processes finish it as the serial read does; in the
// child the read stops where the parent's does not, so the rows after the
// stop show what the child left.
uint32_t ForkAtCall;
uint32_t ChildStopsAt;
pid_t Child;

uint8_t VORTIFF_CALL ForkOnce(float) {
    if (++ProgressCalls == ForkAtCall) {
        // Time for the workers to fill their ring: the child finds tiles placed ahead of it.
        usleep(20000);
        Child = fork();
    }
    return Child == 0 && ProgressCalls == ChildStopsAt ? 0 : 1;
}

TEST(TileWorkers, AChildForkedInTheCallbackFinishesTheReadAlone) {
    const TileKind kind{"RGB LZW 8 x 4", 24, 33, 40, {8, 4, 5, 1}, ByteOrder::Little};
    const std::string path = TiledFile(kind, RandomRows(ImageOf(kind)));
    const std::vector<uint8_t> serial = ReadAs(path, Scripts[0], -1).Bits;
    for (uint32_t at : {1u, 8u, 30u}) {
        ChildStopsAt = at + 5;
        const std::vector<uint8_t> stopped = ReadAs(path, Scripts[0], -1, ChildStopsAt).Bits;
        StripWorkersSwitch = 1;
        ProgressCalls = 0;
        ForkAtCall = at;
        Child = -1;
        const ReadOutcome read = BufferedRead(path, ModeTopDown, 1, static_cast<int32_t>(serial.size()), 256, ForkOnce);
        const uint32_t status = read.Status;
        const std::vector<uint8_t>& bits = read.Bits;
        StripWorkersSwitch = 0;
        if (Child == 0) {
            const bool childSame = status == StatusCancelled && bits == stopped && LiveThreadCount() == 0;
            _exit(childSame ? 0 : 1);
        }
        ASSERT_GT(Child, 0) << "fork at progress call " << at;
        int childStatus = 0;
        ASSERT_EQ(Child, waitpid(Child, &childStatus, 0));
        EXPECT_TRUE(WIFEXITED(childStatus) && WEXITSTATUS(childStatus) == 0) << "the child, fork at call " << at;
        EXPECT_TRUE(status == 0 && bits == serial && LiveThreadCount() == 0) << "the parent, fork at call " << at;
    }
}

}  // namespace
