// The order of ReadTIFF calls, close requests, argument checks, progress and
// cancellation, and SetTIFFWindow's rules.
#include <gtest/gtest.h>

#include <vector>

#include "api_binding.h"
#include "bitmap_expect.h"
#include "read_call.h"
#include "temp_dir.h"

namespace {

// Tests how consecutive calls into the TIFF reader affect one another, using small uncompressed
// pictures with random pixels. A test writes a picture to a temporary file, reads it back in one
// call or in bands, and compares the status, the bitmap and the progress values with what the
// picture's rows predict. The library keeps an open band read and the current window between
// calls, so a test must finish or close its bands and set the window it needs. The progress
// callbacks share globals, which a test resets before it counts calls.
struct Picture {
    TestImage Image;
    std::vector<std::vector<uint8_t>> Rows;
    std::string Path;
};

// The file name holds only the width and length, so two pictures of the same size share one path
// and the later one replaces the earlier, even if their depth or strips differ. Tests that use two
// pictures at once give them different sizes.
Picture MakePicture(uint32_t width, uint32_t length, uint32_t rowsPerStrip = 0, uint32_t bits = 8) {
    Picture p;
    p.Image.Width = width;
    p.Image.Length = length;
    p.Image.PixelBits = bits;
    p.Image.RowsPerStrip = rowsPerStrip;
    p.Rows = RandomRows(p.Image);
    p.Path = UncompressedTiff(p.Image, p.Rows).Write(TempPath("seq-" + std::to_string(width) + "x" +
                                                             std::to_string(length) + ".tif"));
    return p;
}

// The callback receives nothing but the fraction, so what it saw has to go into a global. Clear it
// before a read whose calls are counted.
std::vector<float> Seen;
uint8_t VORTIFF_CALL Record(float f) {
    Seen.push_back(f);
    return 1;
}
int StopAfter;
// Counts its calls by the length of Seen, so Seen must be empty at the start. With StopAfter 2 the
// first call returns 1, since 1 < 2, and the second returns 0, which cancels the read.
uint8_t VORTIFF_CALL StopAtCall(float f) {
    Seen.push_back(f);
    return static_cast<int>(Seen.size()) < StopAfter ? 1 : 0;
}

// Opens a band read of the 100 x 100 picture (bands of 10 rows).
void OpenBand(const Picture& p) { ASSERT_EQ(StatusMoreToCome, ReadTiff(p.Path, ModeTopDown, 1, 1000).Status); }

// Some cases break two rules at once to pin down which verdict wins: mode 9 with reduction 0
// reports the mode, and a null header with reduction 0 is a close request that succeeds. Reduction
// 1000 is accepted and 1001 is not. No case leaves a band read open, which would upset the one
// after it.
TEST(ReadSequence, ArgumentChecksAndWhichVerdictWins) {
    Picture p = MakePicture(4, 4);
    struct Case {
        uint32_t Mode;
        int32_t Reduction;
        bool NullHeader;
        uint32_t Status;
    } cases[] = {
        {ModeTopDown, 0, false, StatusBadReduction},   {ModeTopDown, 1001, false, StatusBadReduction},
        {ModeTopDown, -5, false, StatusBadReduction},  {9, 0, false, StatusModeRefused},
        {ModeTopDown, 0, true, StatusOk},              {ModeNextBand, 1, false, StatusWrongSequence},
        {5, 1, false, StatusModeRefused},              {0x100 | ModeQuery, 1, false, StatusOk},
        {ModeTopDown, 1000, false, StatusOk},
    };
    for (const Case& c : cases) {
        int32_t size = 64;
        std::vector<uint8_t> header(1064), bits(64);
        TIFFExtraInfo extra{};
        uint32_t got = Api().Read(p.Path.c_str(), c.Mode, c.Reduction, &size, &extra,
                                  c.NullHeader ? nullptr : header.data(), bits.data(), nullptr);
        EXPECT_EQ(c.Status, got) << "mode " << c.Mode << " reduction " << c.Reduction;
    }
}

TEST(ReadSequence, MissingFileAndFolderCannotBeOpened) {
    EXPECT_EQ(StatusOpenFailed, QueryTiff(TempPath("no-such-file.tif")).Status);
    EXPECT_EQ(StatusOpenFailed, QueryTiff(TempPath("")).Status);
    EXPECT_EQ(StatusOpenFailed, QueryTiff("").Status);
}

TEST(ReadSequence, EveryRefusedOrCloseCallEndsAnOpenBandRead) {
    Picture p = MakePicture(100, 100);
    struct Case {
        const char* Name;
        uint32_t Mode;
        int32_t Reduction;
        bool NullHeader;
        uint32_t Status;
    } cases[] = {
        {"mode 1 during a band read", ModeTopDown, 1, false, StatusWrongSequence},
        {"mode 0 during a band read", ModeQuery, 1, false, StatusWrongSequence},
        {"mode 4 during a band read", ModeWindow, 1, false, StatusWrongSequence},
        {"mode above 4", 7, 1, false, StatusModeRefused},
        {"mode 3 with a bad reduction", ModeNextBand, 0, false, StatusBadReduction},
        {"mode 3 with reduction 2", ModeNextBand, 2, false, StatusModeRefused},
        {"close request", ModeNextBand, 1, true, StatusOk},
    };
    for (const Case& c : cases) {
        // Each case needs a fresh band read. Had the case before left its read open, this opening
        // call would itself fail with StatusWrongSequence, as the first entry of the table shows.
        OpenBand(p);
        int32_t size = 1000;
        std::vector<uint8_t> header(1064), bits(1000);
        TIFFExtraInfo extra{};
        EXPECT_EQ(c.Status, Api().Read(p.Path.c_str(), c.Mode, c.Reduction, &size, &extra,
                                       c.NullHeader ? nullptr : header.data(), bits.data(), nullptr))
            << c.Name;
        // Asking for the next band is the probe: it can only be out of sequence if the call above
        // ended the read, whatever status that call returned.
        EXPECT_EQ(StatusWrongSequence, ReadNextBand(1000).Status) << c.Name << ": band read still open";
    }
}

TEST(ReadSequence, CloseRequestWithNothingOpenOnlyReplacesCallback) {
    Seen.clear();
    int32_t size = 0;
    // The null header makes this a close request, so reduction 0 is not reported as an error, and
    // the new callback is not called.
    EXPECT_EQ(0u, Api().Read("", ModeTopDown, 0, &size, nullptr, nullptr, nullptr, Record));
    EXPECT_TRUE(Seen.empty());
}

TEST(ReadSequence, ProgressSeesEachRowThenOne) {
    Picture p = MakePicture(3, 4);
    Seen.clear();
    ASSERT_EQ(StatusOk, ReadTiff(p.Path, ModeTopDown, 1, QueriedSize, Record).Status);
    // Four rows report 0/4 to 3/4, and a last call reports 1.0 when the read is complete. A query
    // delivers no rows and so reports only the 1.0.
    EXPECT_EQ((std::vector<float>{0.0f, 0.25f, 0.5f, 0.75f, 1.0f}), Seen);
    Seen.clear();
    ASSERT_EQ(StatusOk, QueryTiff(p.Path).Status);
    int32_t size = 0;
    std::vector<uint8_t> header(40);
    TIFFExtraInfo extra{};
    ASSERT_EQ(StatusOk, Api().Read(p.Path.c_str(), ModeQuery, 1, &size, &extra, header.data(), nullptr, Record));
    EXPECT_EQ((std::vector<float>{1.0f}), Seen);
}

TEST(ReadSequence, ProgressSpansEveryBandOfABandRead) {
    Picture p = MakePicture(8, 5);
    Seen.clear();
    // A row takes 8 bytes, so 16 bytes hold two rows and the five rows arrive as 2, 2 and 1.
    ASSERT_EQ(StatusMoreToCome, ReadTiff(p.Path, ModeTopDown, 1, 16, Record).Status);
    ASSERT_EQ(StatusMoreToCome, ReadNextBand(16, Record).Status);
    ASSERT_EQ(StatusOk, ReadNextBand(16, Record).Status);
    // The fractions count rows of the whole image, not of a band, and 1.0 comes only after the
    // last band. The comparison is exact, so each value must be the float nearest to row / 5.
    EXPECT_EQ((std::vector<float>{0.0f, 0.2f, 0.4f, 0.6f, 0.8f, 1.0f}), Seen);
}

TEST(ReadSequence, CancelStopsAfterTheRowJustStored) {
    Picture p = MakePicture(3, 4);
    std::vector<uint8_t> whole = ExpectedBitmap(p.Image, p.Rows);
    for (int stopAt : {1, 2}) {
        Seen.clear();
        StopAfter = stopAt;
        ReadOutcome r = ReadTiff(p.Path, ModeTopDown, 1, QueriedSize, StopAtCall);
        EXPECT_EQ(StatusCancelled, r.Status);
        EXPECT_EQ(static_cast<size_t>(stopAt), Seen.size()) << "no 1.0 after a cancel";
        // Stored rows sit at the end of the buffer (the top of the image is last in memory).
        size_t stored = 4u * stopAt;
        EXPECT_TRUE(std::equal(whole.end() - stored, whole.end(), r.Bits.end() - stored));
        // This byte belongs to the next row down the image, which must still hold the fill value.
        EXPECT_EQ(UnwrittenByte, r.Bits[r.Bits.size() - stored - 1]);
    }
}

TEST(ReadSequence, CancelDuringBandReadEndsIt) {
    Picture p = MakePicture(100, 100);
    OpenBand(p);
    Seen.clear();
    // The first progress call of the second band cancels, and that must end the whole band read,
    // not just this band.
    StopAfter = 1;
    EXPECT_EQ(StatusCancelled, ReadNextBand(1000, StopAtCall).Status);
    EXPECT_EQ(StatusWrongSequence, ReadNextBand(1000).Status);
}

TEST(ReadSequence, FreshLibraryWindowIsTheTopLeftPixel) {
    Picture p = MakePicture(7, 5);
    // The window outlives a read, so one set by an earlier test would still apply here. Reloading
    // brings back the library's initial window.
    ReloadApi();
    ReadOutcome w = ReadTiff(p.Path, ModeWindow, 1, 4);
    ASSERT_EQ(StatusOk, w.Status);
    EXPECT_EQ(1, w.Width());
    EXPECT_EQ(1, w.Height());
    // ExpectedBitmap takes first row, last row, first column, last column, while SetWindow takes
    // first column, first row, last column, last row.
    EXPECT_EQ(ExpectedBitmap(p.Image, p.Rows, 1, 0, 0, 0, 0), w.Bits);
}

TEST(ReadSequence, WindowEndBelowStartMovesTheStart) {
    Picture p = MakePicture(100, 100);
    Api().SetWindow(10, 20, 5, 30);  // columns 5 to 5, rows 20 to 30
    // One pixel is padded to a 4-byte row, and 11 rows of 4 bytes make 44.
    ReadOutcome w = ReadTiff(p.Path, ModeWindow, 1, 44);
    ASSERT_EQ(StatusOk, w.Status);
    EXPECT_EQ(1, w.Width());
    EXPECT_EQ(11, w.Height());
    EXPECT_EQ(ExpectedBitmap(p.Image, p.Rows, 1, 20, 30, 5, 5), w.Bits);
    // All 32 bits count: 0x10005 is not column 5, so this window is clipped
    // to the image's last column and row and starts beyond them.
    Api().SetWindow(0x10005, 0x10014, 0x20005, 0x2001E);
    // The low 16 bits of these values are 5, 20, 5 and 30, a window that would fit the image and
    // this buffer. Dropping the high bits would therefore show up as a successful read.
    EXPECT_EQ(StatusModeRefused, ReadTiff(p.Path, ModeWindow, 1, 44).Status);
}

// Rows 2 to 100 of a 10-row image deliver 8 rows: progress climbs in
// eighths to 1.0, not in ninety-ninths with a jump at the end.
TEST(ReadSequence, WindowProgressCountsTheClippedRows) {
    Picture p = MakePicture(10, 10);
    Api().SetWindow(3, 2, 6, 100);
    Seen.clear();
    // Columns 3 to 6 make a 4-byte row, and the clipped rows 2 to 9 are eight, hence 32 bytes.
    ReadOutcome w = ReadTiff(p.Path, ModeWindow, 1, 4 * 8, Record);
    ASSERT_EQ(StatusOk, w.Status);
    EXPECT_EQ(ExpectedBitmap(p.Image, p.Rows, 1, 2, 9, 3, 6), w.Bits);
    ASSERT_EQ(9u, Seen.size());
    for (size_t i = 0; i < 8; i++) EXPECT_FLOAT_EQ(static_cast<float>(i) / 8, Seen[i]) << i;
    EXPECT_FLOAT_EQ(1.0f, Seen[8]);
}

TEST(ReadSequence, WindowComparedUnsignedAndClippedPerRead) {
    Picture p = MakePicture(10, 6);
    // Taken as a signed 16-bit number, 65535 would be -1 and lie below the start, which would move
    // the start instead of reaching the far edge.
    Api().SetWindow(0, 0, 65535, 65535);
    Seen.clear();
    ReadOutcome w = ReadTiff(p.Path, ModeWindow, 1, 12 * 6, Record);
    ASSERT_EQ(StatusOk, w.Status);
    EXPECT_EQ(10, w.Width());
    EXPECT_EQ(6, w.Height());
    EXPECT_EQ(ExpectedBitmap(p.Image, p.Rows), w.Bits);
    // Progress counts the rows of the clipped window: 0, 1/6, ..., 5/6, 1.
    ASSERT_EQ(7u, Seen.size());
    for (size_t i = 0; i < 6; i++) EXPECT_FLOAT_EQ(static_cast<float>(i) / 6, Seen[i]) << i;
    EXPECT_FLOAT_EQ(1.0f, Seen[6]);
    // The window stays as set: a larger image now gets all of its 20 x 20.
    Picture big = MakePicture(20, 20);
    ReadOutcome again = ReadTiff(big.Path, ModeWindow, 1, 20 * 20);
    ASSERT_EQ(StatusOk, again.Status);
    EXPECT_EQ(20, again.Width());
    EXPECT_EQ(20, again.Height());
    EXPECT_EQ(ExpectedBitmap(big.Image, big.Rows), again.Bits);
}

// Each read clips a copy of the window: a window valid for one image stays
// valid after a read of a smaller one that refuses it or cuts it.
TEST(ReadSequence, WindowSurvivesReadsOfOtherImages) {
    Picture small = MakePicture(10, 10);
    Picture big = MakePicture(100, 100);
    struct Case {
        uint32_t FirstColumn, FirstRow, LastColumn, LastRow;
    } cases[] = {{0, 0, 99, 99}, {10, 0, 99, 99}, {50, 50, 60, 60}, {0, 9, 99, 10}};
    for (const Case& c : cases) {
        Api().SetWindow(c.FirstColumn, c.FirstRow, c.LastColumn, c.LastRow);
        // The status is ignored on purpose, because the outcome differs by case: the 10 x 10 image
        // cuts the windows starting at 0,0 and 0,9, and refuses those starting at column 10 or 50.
        ReadTiff(small.Path, ModeWindow, 1, 100 * 100);
        std::vector<uint8_t> want =
            ExpectedBitmap(big.Image, big.Rows, 1, c.FirstRow, c.LastRow, c.FirstColumn, c.LastColumn);
        // The buffer is exactly the size of the unclipped window, for example 92 x 100 = 9200
        // bytes for columns 10 to 99, so the window must be back at its full extent without
        // another SetWindow.
        ReadOutcome w = ReadTiff(big.Path, ModeWindow, 1, static_cast<int32_t>(want.size()));
        ASSERT_EQ(StatusOk, w.Status) << c.FirstColumn << "," << c.FirstRow;
        EXPECT_EQ(static_cast<int32_t>(c.LastColumn - c.FirstColumn + 1), w.Width());
        EXPECT_EQ(static_cast<int32_t>(c.LastRow - c.FirstRow + 1), w.Height());
        EXPECT_EQ(want, w.Bits) << c.FirstColumn << "," << c.FirstRow;
    }
}

TEST(ReadSequence, WindowOutsideTheImageWritesNothing) {
    Picture p = MakePicture(10, 6);
    struct Case {
        // The first two windows start just one column or one row past the edge, as the last column
        // is 9 and the last row 5. The third misses in both directions.
        uint32_t FirstColumn, FirstRow, LastColumn, LastRow;
    } cases[] = {{10, 0, 20, 3}, {0, 6, 3, 9}, {300, 300, 400, 400}};
    for (const Case& c : cases) {
        Api().SetWindow(c.FirstColumn, c.FirstRow, c.LastColumn, c.LastRow);
        ReadOutcome w = ReadTiff(p.Path, ModeWindow, 1, 4096);
        EXPECT_EQ(StatusModeRefused, w.Status);
        for (uint8_t b : w.Header) ASSERT_EQ(UnwrittenByte, b);
        for (uint8_t b : w.Bits) ASSERT_EQ(UnwrittenByte, b);
    }
}

TEST(ReadSequence, WindowNeedsReductionOneAndABufferThatHoldsIt) {
    Picture p = MakePicture(100, 100);
    Api().SetWindow(10, 5, 19, 14);
    EXPECT_EQ(StatusModeRefused, ReadTiff(p.Path, ModeWindow, 2, 4096).Status);
    // Ten columns pad to 12 bytes, and ten rows need 120. A window is not split into bands, so one
    // byte less is an error, whereas a whole-image read would go on in bands.
    EXPECT_EQ(StatusBufferTooSmall, ReadTiff(p.Path, ModeWindow, 1, 119).Status);
    ReadOutcome w = ReadTiff(p.Path, ModeWindow, 1, 120);
    ASSERT_EQ(StatusOk, w.Status);
    EXPECT_EQ(ExpectedBitmap(p.Image, p.Rows, 1, 5, 14, 10, 19), w.Bits);
}

TEST(ReadSequence, BufferChecks) {
    Picture p = MakePicture(10, 10);  // RowStride 12, 120 bytes
    // At reduction 1 a buffer needs room for one 12-byte row, so 11 fails while 119 starts a band
    // read with 9 rows. At reduction 2 the image is 5 x 5 with 8-byte rows, 40 bytes in all. There
    // 35 bytes are refused although they hold four rows, since a reduced read cannot be banded.
    struct Case {
        uint32_t Mode;
        int32_t Reduction, Buffer;
        uint32_t Status;
    } cases[] = {
        {ModeTopDown, 1, -1, StatusBufferTooSmall}, {ModeTopDown, 1, 11, StatusBufferTooSmall},
        {ModeBottomUp, 1, 0, StatusBufferTooSmall}, {ModeTopDown, 1, 119, StatusMoreToCome},
        {ModeTopDown, 2, 35, StatusModeRefused},    {ModeTopDown, 1, 120, StatusOk},
        {ModeBottomUp, 2, 40, StatusOk},
    };
    for (const Case& c : cases) {
        ReadOutcome r = ReadTiff(p.Path, c.Mode, c.Reduction, c.Buffer);
        EXPECT_EQ(c.Status, r.Status) << c.Mode << " " << c.Reduction << " " << c.Buffer;
        // The 119-byte case leaves a band read open, and without this close the next case would
        // get StatusWrongSequence.
        CloseReadSide();
    }
}

}  // namespace
