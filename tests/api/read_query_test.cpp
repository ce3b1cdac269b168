// What a mode-0 query reports: the bitmap header, the size Bits needs, the
// extra info, and the refusal of images whose sizes do not fit 32 bits.
#include <gtest/gtest.h>

#include <cfenv>
#include <climits>

#include "api_binding.h"
#include "bitmap_expect.h"
#include "read_call.h"
#include "temp_dir.h"
#include "tiff_builder.h"

namespace {

std::string PaletteFile(const std::string& name, uint32_t width, uint32_t length, ByteOrder order,
                        void (*extra)(TiffBuilder&) = nullptr) {
    TiffBuilder b(order);
    b.Tag(TagImageWidth, TypeShort, {width}).Tag(TagImageLength, TypeLong, {length});
    b.Tag(TagBitsPerSample, TypeShort, {8});
    b.Tag(TagPhotometric, TypeShort, {PhotometricPalette}).Tag(TagStripOffsets, TypeLong, {8});
    b.Tag(TagSamplesPerPixel, TypeShort, {1});
    b.Tag(TagColorMap, TypeShort, std::vector<uint32_t>(768, 0x4100));
    if (extra != nullptr) extra(b);
    return b.Write(TempPath(name));
}

TEST(Query, PaletteImageReportsHeaderAndSize) {
    for (ByteOrder order : {ByteOrder::Little, ByteOrder::Big}) {
        ReadOutcome q = QueryTiff(PaletteFile("q8.tif", 100, 10, order));
        ASSERT_EQ(StatusOk, q.Status);
        EXPECT_EQ(1000, q.BufferSize);
        EXPECT_EQ(100, q.Width());
        EXPECT_EQ(10, q.Height());
        EXPECT_EQ(8, q.BitCount());
        EXPECT_EQ(40u, q.Header.size());  // no colour table in mode 0
        EXPECT_EQ(40u, q.Header[0]);
        EXPECT_EQ(1u, q.Header[12]);  // biPlanes
        EXPECT_EQ(0, q.Extra.Separated);
        EXPECT_EQ(1, q.Extra.Predictor);
        for (const TIFFDotRange& r : q.Extra.DotRange) {
            EXPECT_EQ(0, r.Low);
            EXPECT_EQ(255, r.High);
        }
    }
}

TEST(Query, ReductionShrinksBothAxes) {
    ReadOutcome q = QueryTiff(PaletteFile("q8r.tif", 100, 10, ByteOrder::Little), 3);
    ASSERT_EQ(StatusOk, q.Status);
    EXPECT_EQ(34, q.Width());
    EXPECT_EQ(4, q.Height());
    EXPECT_EQ(144, q.BufferSize);
}

TEST(Query, RowStrideRoundsUpToFourBytes) {
    struct Case {
        uint32_t Bits, Width;
        int32_t Stride;
    } cases[] = {{1, 10, 4}, {24, 5, 16}, {4, 9, 8}, {32, 3, 12}, {8, 4, 4}};
    for (const Case& c : cases) {
        TestImage image;
        image.PixelBits = c.Bits;
        image.Width = c.Width;
        image.Length = 3;
        std::string path = UncompressedTiff(image, RandomRows(image)).Write(TempPath("stride.tif"));
        ReadOutcome q = QueryTiff(path);
        ASSERT_EQ(StatusOk, q.Status);
        EXPECT_EQ(c.Stride * 3, q.BufferSize) << c.Bits << " bits, " << c.Width << " wide";
    }
}

struct ResolutionCase {
    const char* Name;
    uint32_t Unit;  // 0: no ResolutionUnit tag
    uint16_t Type;  // RATIONAL: one fraction; LONG: the values as given
    std::vector<uint32_t> Values;
    int32_t PelsPerMeter;
};

// Numerators and denominators are unsigned; inch values are rounded to the
// nearest integer with halves to even, centimetre values truncated, and
// anything past INT32_MAX saturates.
const ResolutionCase kResolutions[] = {
    {"SeventyTwoPerInch", ResolutionInch, TypeRational, {72, 1}, 2835},
    {"ThreeHundredPerInch", ResolutionInch, TypeRational, {300, 1}, 11811},
    {"InchIsTheDefault", 0, TypeRational, {72, 1}, 2835},
    {"TwentyEightPerCentimetre", ResolutionCentimetre, TypeRational, {28, 1}, 2800},
    {"NoUnit", ResolutionNoUnit, TypeRational, {72, 1}, 0},
    {"SeventyTwoPerInchAsLargeFraction", ResolutionInch, TypeRational, {1207959552, 16777216}, 2835},
    {"LargestNumeratorPerInchSaturates", ResolutionInch, TypeRational, {0xFFFFFFFFu, 1}, INT32_MAX},
    {"LargestNumeratorPerCentimetreSaturates", ResolutionCentimetre, TypeRational, {0xFFFFFFFFu, 1}, INT32_MAX},
    {"LargestDenominatorPerInch", ResolutionInch, TypeRational, {1, 0xFFFFFFFFu}, 0},
    {"InchJustBeyondInt32Saturates", ResolutionInch, TypeRational, {214748364, 1}, INT32_MAX},
    {"InchDenominatorAboveInt32", ResolutionInch, TypeRational, {214748364, 0xFFFFFFFFu}, 2},
    {"CentimetreProductBeyond32Bits", ResolutionCentimetre, TypeRational, {0x20000000u, 0xFFFFFFFFu}, 12},
    {"InchHalfRoundsDownToEven", ResolutionInch, TypeRational, {635, 10000}, 2},   // 2.5
    {"InchHalfRoundsUpToEven", ResolutionInch, TypeRational, {1905, 10000}, 8},    // 7.5
    {"InchJustAboveHalfRoundsUp", ResolutionInch, TypeRational, {636, 10000}, 3},  // 2.503...
    {"SingleLongStandsInTheEntry", ResolutionInch, TypeLong, {300}, 11811},
    {"LongPairIsAFraction", ResolutionInch, TypeLong, {600, 2}, 11811},
};

std::string ResolutionFile(const ResolutionCase& c) {
    static const ResolutionCase* current;
    current = &c;
    return PaletteFile("res.tif", 4, 4, ByteOrder::Big, [](TiffBuilder& b) {
        b.Tag(TagXResolution, current->Type, current->Values);
        b.Tag(TagYResolution, current->Type, current->Values);
        if (current->Unit != 0) b.Tag(TagResolutionUnit, TypeShort, {current->Unit});
    });
}

void ExpectResolutions(const char* rounding) {
    for (const ResolutionCase& c : kResolutions) {
        ReadOutcome q = QueryTiff(ResolutionFile(c));
        ASSERT_EQ(StatusOk, q.Status) << c.Name << ", rounding " << rounding;
        EXPECT_EQ(c.PelsPerMeter, q.XPelsPerMeter()) << c.Name << ", rounding " << rounding;
        EXPECT_EQ(c.PelsPerMeter, q.YPelsPerMeter()) << c.Name << ", rounding " << rounding;
    }
}

TEST(Query, ResolutionBecomesPixelsPerMetre) { ExpectResolutions("to nearest"); }

// The host's floating-point modes (x87 and SSE alike) must not move a result:
// 300 per inch is 11,811 rounded upwards too.
TEST(Query, ResolutionIgnoresTheCallersRoundingMode) {
#ifdef FE_UPWARD
    struct UpwardRounding {
        int Saved = std::fegetround();
        UpwardRounding() { std::fesetround(FE_UPWARD); }
        ~UpwardRounding() { std::fesetround(Saved); }
    } upward;
    ASSERT_EQ(FE_UPWARD, std::fegetround());
    ExpectResolutions("upwards");
#else
    GTEST_SKIP() << "no upward rounding mode on this machine";
#endif
}

#ifdef FE_UPWARD
uint8_t VORTIFF_CALL RoundUpwards(float) {
    std::fesetround(FE_UPWARD);
    return 1;
}
#endif

// A callback that changes the rounding mode part-way through a band read
// must not make the bands disagree.
TEST(Query, BandsKeepTheirResolutionWhenTheCallbackChangesRounding) {
#ifdef FE_UPWARD
    struct RestoreRounding {
        int Saved = std::fegetround();
        ~RestoreRounding() { std::fesetround(Saved); }
    } restore;
    std::string path = PaletteFile("res-bands.tif", 4, 4, ByteOrder::Little, [](TiffBuilder& b) {
        b.Tag(TagXResolution, TypeRational, {300, 1}).Tag(TagYResolution, TypeRational, {300, 1});
        b.Tag(TagResolutionUnit, TypeShort, {ResolutionInch});
    });
    ReadOutcome band = ReadTiff(path, ModeTopDown, 1, 4, RoundUpwards);  // one row a band
    for (int i = 0; i < 4; i++) {
        ASSERT_EQ(i < 3 ? StatusMoreToCome : StatusOk, band.Status) << "band " << i;
        EXPECT_EQ(11811, band.XPelsPerMeter()) << "band " << i;
        EXPECT_EQ(11811, band.YPelsPerMeter()) << "band " << i;
        if (i < 3) band = ReadNextBand(4, RoundUpwards);
    }
#else
    GTEST_SKIP() << "no upward rounding mode on this machine";
#endif
}

TEST(Query, ResolutionGivenWithoutUnitTagOrValues) {
    // Unit inch with no XResolution: the missing resolution counts as 0/1.
    ReadOutcome q = QueryTiff(PaletteFile("nores.tif", 4, 4, ByteOrder::Little));
    ASSERT_EQ(StatusOk, q.Status);
    EXPECT_EQ(0, q.XPelsPerMeter());
}

// Sizes past 32 bits. A bitmap that no one buffer can hold (65,536 x 65,536
// at 24 bits wraps to exactly 0 in 32 bits) is told by its own status, with
// the true size in the header and one row's bytes in *BufferSize; a row,
// width or height that the header or a buffer cannot carry is refused.
TEST(Query, SizesBeyondInt32) {
    struct Case {
        uint32_t Width, Length, Bits;
        int32_t Reduction;
        uint32_t Status;
        int32_t BufferSize;   // after the query, when the header is written
        uint32_t ReadStatus;  // mode 1 into 64 bytes
    } cases[] = {
        {65536, 65536, 24, 1, StatusImageTooLarge, 196608, StatusBufferTooSmall},
        {46341, 46341, 8, 1, StatusImageTooLarge, 46344, StatusBufferTooSmall},
        {65536, 65536, 24, 1000, StatusOk, 66 * 200, StatusModeRefused},
        {65536, 65536, 24, 2, StatusImageTooLarge, 98304, StatusModeRefused},
        {0xFFFFFFFFu, 1, 8, 1, StatusUnsupported, 0, StatusUnsupported},
        {1, 0xFFFFFFFFu, 8, 1, StatusUnsupported, 0, StatusDataExhausted},
    };
    for (const Case& c : cases) {
        TiffBuilder b;
        b.Tag(TagImageWidth, TypeLong, {c.Width}).Tag(TagImageLength, TypeLong, {c.Length});
        if (c.Bits == 24) {
            b.Tag(TagBitsPerSample, TypeShort, {8, 8, 8}).Tag(TagPhotometric, TypeShort, {PhotometricRgb});
        } else {
            b.Tag(TagBitsPerSample, TypeShort, {8}).Tag(TagPhotometric, TypeShort, {PhotometricPalette});
            b.Tag(TagColorMap, TypeShort, std::vector<uint32_t>(768, 0));
        }
        b.Tag(TagStripOffsets, TypeLong, {8}).Tag(TagStripByteCounts, TypeLong, {1});
        std::string path = b.Write(TempPath("huge.tif"));
        ReadOutcome q = QueryTiff(path, c.Reduction);
        EXPECT_EQ(c.Status, q.Status) << c.Width << " x " << c.Length;
        if (c.BufferSize == 0) {
            EXPECT_EQ(UnwrittenByte, q.Header[0]) << "header written on refusal";
        } else {
            uint32_t r = static_cast<uint32_t>(c.Reduction);
            EXPECT_EQ(c.BufferSize, q.BufferSize) << c.Width << " x " << c.Length;
            EXPECT_EQ(static_cast<int32_t>((c.Width - 1) / r + 1), q.Width());
            EXPECT_EQ(static_cast<int32_t>((c.Length - 1) / r + 1), q.Height());
            EXPECT_EQ(c.Bits, q.BitCount());
        }
        EXPECT_EQ(c.ReadStatus, ReadTiff(path, ModeTopDown, c.Reduction, 64).Status) << c.Width << " x " << c.Length;
        CloseReadSide();
    }
}

TEST(Query, BigEndianTwinGivesTheSameAnswer) {
    TestImage image;
    image.Width = 33;
    image.Length = 7;
    image.PixelBits = 24;
    auto rows = RandomRows(image);
    ReadOutcome little = QueryTiff(UncompressedTiff(image, rows).Write(TempPath("twin-ii.tif")));
    image.Order = ByteOrder::Big;
    ReadOutcome big = QueryTiff(UncompressedTiff(image, rows).Write(TempPath("twin-mm.tif")));
    ASSERT_EQ(StatusOk, little.Status);
    EXPECT_EQ(little.Header, big.Header);
    EXPECT_EQ(little.BufferSize, big.BufferSize);
}

TEST(Query, DirectoryOfMoreEntriesThanOneBatch) {
    // 320 entries fill the buffer; the 321st (ImageLength) comes in a second batch.
    TiffBuilder b(ByteOrder::Big);
    b.Tag(TagImageWidth, TypeLong, {5}).Tag(TagBitsPerSample, TypeShort, {1});
    b.Tag(TagPhotometric, TypeShort, {PhotometricWhiteIsZero}).Tag(TagSamplesPerPixel, TypeShort, {1});
    b.Tag(TagStripOffsets, TypeLong, {8}).Tag(TagStripByteCounts, TypeLong, {2});
    for (int i = 0; i < 314; i++) b.Tag(static_cast<uint16_t>(400 + i), TypeShort, {1});
    b.Tag(TagImageLength, TypeLong, {2});
    ReadOutcome q = QueryTiff(b.Write(TempPath("321.tif")));
    ASSERT_EQ(StatusOk, q.Status);
    EXPECT_EQ(2, q.Height());
}

TEST(Query, ExtraInfoCarriesDotRangeAndPredictor) {
    TiffBuilder b;
    b.Tag(TagImageWidth, TypeLong, {2}).Tag(TagImageLength, TypeLong, {1});
    b.Tag(TagBitsPerSample, TypeShort, {8, 8, 8, 8}).Tag(TagPhotometric, TypeShort, {PhotometricSeparated});
    b.Tag(TagStripOffsets, TypeLong, {8}).Tag(TagSamplesPerPixel, TypeShort, {4});
    b.Tag(TagPredictor, TypeShort, {PredictorHorizontal}).Tag(TagPredictor, TypeShort, {3});
    b.Tag(TagDotRange, TypeShort, {1, 2, 3, 4, 5, 6, 7, 8}).Tag(TagDotRange, TypeShort, {9, 250});
    ReadOutcome q = QueryTiff(b.Write(TempPath("cmyk-extra.tif")));
    ASSERT_EQ(StatusOk, q.Status);
    EXPECT_EQ(1, q.Extra.Separated);
    EXPECT_EQ(3, q.Extra.Predictor);  // the last Predictor wins
    EXPECT_EQ(9, q.Extra.DotRange[0].Low);
    EXPECT_EQ(250, q.Extra.DotRange[0].High);
    EXPECT_EQ(3, q.Extra.DotRange[1].Low);
    EXPECT_EQ(8, q.Extra.DotRange[3].High);
}

TEST(Query, DotRangeWithMoreThanFourPairsStoresFour) {
    TiffBuilder b;
    b.Tag(TagImageWidth, TypeLong, {2}).Tag(TagImageLength, TypeLong, {1}).Tag(TagSamplesPerPixel, TypeShort, {6});
    std::vector<uint32_t> pairs;
    for (uint32_t i = 0; i < 12; i++) pairs.push_back(i + 1);
    b.Tag(TagDotRange, TypeShort, pairs).Tag(TagPhotometric, TypeShort, {PhotometricSeparated});
    b.Tag(TagStripOffsets, TypeLong, {8});
    ReadOutcome q = QueryTiff(b.Write(TempPath("dot6.tif")));
    EXPECT_EQ(StatusUnsupported, q.Status);  // six samples are not four inks
    EXPECT_EQ(7, q.Extra.DotRange[3].Low);
    EXPECT_EQ(8, q.Extra.DotRange[3].High);
}

TEST(Query, OneUncompressedStripWithoutByteCountsGetsDerivedCount) {
    // The derived count must be exact: too large reads past the end (2), too small runs out (6).
    struct Case {
        uint32_t Bits, Width, Length, Bytes;
    } cases[] = {{8, 100, 10, 1000}, {1, 100, 10, 130}, {32, 10, 10, 400}, {24, 3, 2, 18}};
    for (const Case& c : cases) {
        TestImage image;
        image.PixelBits = c.Bits;
        image.Width = c.Width;
        image.Length = c.Length;
        auto rows = RandomRows(image);
        // Built by hand: no StripByteCounts and no RowsPerStrip.
        TiffBuilder nb;
        std::vector<uint8_t> data;
        for (auto& r : rows) data.insert(data.end(), r.begin(), r.end());
        ASSERT_EQ(c.Bytes, data.size());
        uint32_t at = nb.AddData(data);
        nb.Tag(TagImageWidth, TypeLong, {c.Width}).Tag(TagImageLength, TypeLong, {c.Length});
        nb.Tag(TagStripOffsets, TypeLong, {at});
        if (c.Bits <= 8) {
            nb.Tag(TagBitsPerSample, TypeShort, {c.Bits}).Tag(TagPhotometric, TypeShort, {PhotometricPalette});
            nb.Tag(TagColorMap, TypeShort, std::vector<uint32_t>(3u << c.Bits, 0));
        } else if (c.Bits == 24) {
            nb.Tag(TagBitsPerSample, TypeShort, {8, 8, 8}).Tag(TagPhotometric, TypeShort, {PhotometricRgb});
        } else {
            nb.Tag(TagBitsPerSample, TypeShort, {8, 8, 8, 8}).Tag(TagPhotometric, TypeShort, {PhotometricSeparated});
        }
        std::string path = nb.Write(TempPath("derived.tif"));
        ReadOutcome r = ReadTiff(path);
        ASSERT_EQ(StatusOk, r.Status) << c.Bits;
        EXPECT_EQ(ExpectedBitmap(image, rows), r.Bits) << c.Bits;
    }
}

TEST(Query, RowsPerStripBeyondInt32MeansOneStrip) {
    TestImage image;
    image.Width = 5;
    image.Length = 9;
    auto rows = RandomRows(image);
    for (uint32_t rps : {0x80000000u, 0xFFFFFFFEu}) {
        TiffBuilder nb;
        std::vector<uint8_t> data;
        for (auto& r : rows) data.insert(data.end(), r.begin(), r.end());
        nb.Strips({data});
        nb.Tag(TagImageWidth, TypeLong, {5}).Tag(TagImageLength, TypeLong, {9}).Tag(TagBitsPerSample, TypeShort, {8});
        nb.Tag(TagPhotometric, TypeShort, {PhotometricPalette});
        nb.Tag(TagColorMap, TypeShort, std::vector<uint32_t>(768, 0)).Tag(TagRowsPerStrip, TypeLong, {rps});
        std::string path = nb.Write(TempPath("rps.tif"));
        ReadOutcome whole = ReadTiff(path, ModeBottomUp, 1, 3 * 8);  // bands of 3 rows
        EXPECT_EQ(StatusMoreToCome, whole.Status);
        EXPECT_EQ(StatusOk, CloseReadSide());
        Api().SetWindow(1, 4, 3, 6);
        ReadOutcome w = ReadTiff(path, ModeWindow, 1, 64);
        ASSERT_EQ(StatusOk, w.Status) << rps;
        std::vector<uint8_t> want = ExpectedBitmap(image, rows, 1, 4, 6, 1, 3);
        w.Bits.resize(want.size());
        EXPECT_EQ(want, w.Bits);
    }
}

}  // namespace
