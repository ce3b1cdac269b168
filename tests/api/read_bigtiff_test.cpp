// BigTIFF files (version 43: 16-byte header, 20-byte entries, 8-byte counts
// and offsets): read like classic ones, and hostile ones refused with the
// status a classic file gets for the same fault.
#include <gtest/gtest.h>

#include <functional>

#include "api_binding.h"
#include "bitmap_expect.h"
#include "read_call.h"
#include "temp_dir.h"

namespace {

constexpr uint64_t Past32Bits = (1ull << 32) + 16;

TEST(ReadBigTiff, EveryDepthByteOrderAndStripLayoutGivesTheClassicPixels) {
    for (uint32_t bits : {1u, 4u, 8u, 24u, 32u}) {
        for (ByteOrder order : {ByteOrder::Little, ByteOrder::Big}) {
            for (uint32_t rowsPerStrip : {0u, 1u, 3u}) {
                TestImage image;
                image.Width = 13;
                image.Length = 7;
                image.PixelBits = bits;
                image.RowsPerStrip = rowsPerStrip;
                image.Order = order;
                image.Layout = TiffLayout::Big;
                image.Seed = bits + rowsPerStrip;
                auto rows = RandomRows(image);
                std::string path = UncompressedTiff(image, rows).Write(TempPath("big-depth.tif"));
                std::string trace = std::to_string(bits) + " bits, " + std::to_string(rowsPerStrip) + " rows a strip" +
                                    (order == ByteOrder::Big ? ", big-endian" : "");
                for (int32_t reduction : {1, 2}) {
                    ReadOutcome r = ReadTiff(path, ModeTopDown, reduction);
                    ASSERT_EQ(StatusOk, r.Status) << trace;
                    EXPECT_EQ(ExpectedBitmap(image, rows, static_cast<uint32_t>(reduction)), r.Bits) << trace;
                }
            }
        }
    }
}

// A RATIONAL (8 bytes) stands in a BigTIFF entry's value field.
TEST(ReadBigTiff, ResolutionInTheEntryItself) {
    for (ByteOrder order : {ByteOrder::Little, ByteOrder::Big}) {
        TestImage image;
        image.Order = order;
        image.Layout = TiffLayout::Big;
        TiffBuilder b = UncompressedTiff(image, RandomRows(image));
        b.Tag(TagXResolution, TypeRational, {300, 1}).Tag(TagYResolution, TypeRational, {600, 2});
        b.Tag(TagResolutionUnit, TypeShort, {ResolutionInch});
        ReadOutcome r = QueryTiff(b.Write(TempPath("big-resolution.tif")));
        ASSERT_EQ(StatusOk, r.Status);
        EXPECT_EQ(11811, r.XPelsPerMeter());
        EXPECT_EQ(11811, r.YPelsPerMeter());
    }
}

// A bilevel 16 x 2 image with one strip, its tags as a case leaves them.
void Bilevel(TiffBuilder& b, bool withStrip = true) {
    b.Tag(TagImageWidth, TypeShort, {16}).Tag(TagImageLength, TypeShort, {2});
    b.Tag(TagPhotometric, TypeShort, {PhotometricBlackIsZero});
    if (withStrip) b.Strips({{0xF0, 0x0F, 0xAA, 0x55}});
}

struct HostileCase {
    const char* Name;
    // The same fault, written once into a classic file and once into a BigTIFF one.
    std::function<void(TiffBuilder&, bool big)> Build;
    uint32_t Status;
};

const HostileCase kHostile[] = {
    {"EntryCountPastTheFile",
     [](TiffBuilder& b, bool big) { Bilevel(b); b.EntryCount(big ? 0xFFFFFFFFFFFFFFFFull : 0xFFFF); },
     StatusShortTransfer},
    {"IfdOffsetPastTheFile",
     [](TiffBuilder& b, bool big) { Bilevel(b); b.IfdOffset(big ? Past32Bits : 0xFFFFFF00u); }, StatusShortTransfer},
    {"ValueOffsetPastTheFile",
     [](TiffBuilder& b, bool big) { Bilevel(b); b.RawTag(TagBitsPerSample, TypeShort, 5, big ? Past32Bits : 0xFFFFFF00u); },
     StatusShortTransfer},
    {"StripTableCountBeyondTheFile",
     [](TiffBuilder& b, bool big) { Bilevel(b, false); b.RawTag(TagStripOffsets, TypeLong, big ? 1ull << 40 : 0xFFFFFFFFu, 16); },
     StatusMalformed},
    {"ColorMapCountHuge",
     [](TiffBuilder& b, bool big) { Bilevel(b); b.RawTag(TagColorMap, TypeShort, big ? ~0ull : 0xFFFFFFFFu, 16); },
     StatusUnsupported},
    {"SingleValueCountHuge",
     [](TiffBuilder& b, bool big) { Bilevel(b); b.RawTag(TagCompression, TypeShort, big ? 1ull << 32 : 0xFFFFFFFFu, 1); },
     StatusMalformed},
    {"WidthTooWideForItsField",
     [](TiffBuilder& b, bool big) {
         b.Tag64(TagImageWidth, big ? TypeLong8 : TypeLong, {big ? (1ull << 32) + 16 : 0});
         b.Tag(TagImageLength, TypeShort, {2});
         b.Tag(TagPhotometric, TypeShort, {PhotometricBlackIsZero}).Strips({{0xF0, 0x0F, 0xAA, 0x55}});
     },
     StatusFieldConflict},
};

class HostileBigTiff : public testing::TestWithParam<HostileCase> {};

TEST_P(HostileBigTiff, RefusedAsTheClassicFileIs) {
    for (ByteOrder order : {ByteOrder::Little, ByteOrder::Big}) {
        for (bool big : {false, true}) {
            TiffBuilder b(order, big ? TiffLayout::Big : TiffLayout::Classic);
            GetParam().Build(b, big);
            std::string path = b.Write(TempPath(std::string(GetParam().Name) + ".tif"));
            std::string trace = std::string(big ? "BigTIFF" : "classic") + (order == ByteOrder::Big ? ", MM" : ", II");
            EXPECT_EQ(GetParam().Status, QueryTiff(path).Status) << trace;
            EXPECT_EQ(GetParam().Status, ReadTiff(path).Status) << trace;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileBigTiff, testing::ValuesIn(kHostile),
                         [](const testing::TestParamInfo<HostileCase>& i) { return std::string(i.param.Name); });

// Strips the directory places past what the file holds: the rows before
// them are delivered, then the read stops with the status of a classic file.
TEST(ReadBigTiff, StripOffsetPast32BitsReadsAsPastTheEnd) {
    for (bool big : {false, true}) {
        TiffBuilder b(ByteOrder::Little, big ? TiffLayout::Big : TiffLayout::Classic);
        b.Tag(TagImageWidth, TypeShort, {16}).Tag(TagImageLength, TypeShort, {2});
        b.Tag(TagPhotometric, TypeShort, {PhotometricBlackIsZero}).Tag(TagRowsPerStrip, TypeShort, {1});
        uint32_t first = b.AddData({0xF0, 0x0F});
        b.Tag64(TagStripOffsets, big ? TypeLong8 : TypeLong, {first, big ? Past32Bits : 0xFFFFFF00u});
        b.Tag(TagStripByteCounts, TypeShort, {2, 2});
        std::string path = b.Write(TempPath("big-strip-far.tif"));
        ReadOutcome classicLike = ReadTiff(path);
        EXPECT_EQ(StatusShortTransfer, classicLike.Status) << (big ? "BigTIFF" : "classic");
    }
}

// An 8-byte strip offset so large that adding the bytes of the rows above a
// window wraps it to a small number: the window must not be read from there.
TEST(ReadBigTiff, StripOffsetNearTwoTo64DoesNotWrapIntoTheFile) {
    TiffBuilder far(ByteOrder::Little, TiffLayout::Big);
    far.AddData(std::vector<uint8_t>(400, 0x3C));
    far.Tag(TagImageWidth, TypeShort, {16}).Tag(TagImageLength, TypeShort, {10}).Tag(TagBitsPerSample, TypeShort, {8});
    far.Tag(TagPhotometric, TypeShort, {PhotometricPalette});
    far.Tag(TagColorMap, TypeShort, std::vector<uint32_t>(768, 0x1234));
    far.Tag64(TagStripOffsets, TypeLong8, {~0ull - 31}).Tag64(TagStripByteCounts, TypeLong8, {160});
    std::string path = far.Write(TempPath("big-strip-wraps.tif"));
    Api().SetWindow(0, 5, 15, 9);
    EXPECT_EQ(StatusShortTransfer, ReadTiff(path, ModeWindow).Status) << "window";
    EXPECT_EQ(StatusShortTransfer, ReadTiff(path, ModeTopDown).Status) << "whole";
    EXPECT_EQ(StatusShortTransfer, ReadTiff(path, ModeTopDown, 3).Status) << "reduced";
    EXPECT_EQ(StatusShortTransfer, ReadTiff(path, ModeBottomUp, 1, 16 * 3).Status) << "bands from the bottom";
    CloseReadSide();
}

struct HeaderCase {
    const char* Name;
    std::vector<uint8_t> Bytes;
    uint32_t Status;
};

TEST(ReadBigTiff, HeadersOtherThanOffsetSizeEightAndAZeroWordAreRefused) {
    const HeaderCase cases[] = {
        {"offset size 4", {'I', 'I', 43, 0, 4, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0}, StatusMalformed},
        {"word after the offset size not 0", {'I', 'I', 43, 0, 8, 0, 1, 0, 16, 0, 0, 0, 0, 0, 0, 0}, StatusMalformed},
        {"header cut after 12 bytes", {'M', 'M', 0, 43, 0, 8, 0, 0, 0, 0, 0, 0}, StatusShortTransfer},
        {"IFD offset in the header's last bytes", {'M', 'M', 0, 43, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 16},
         StatusShortTransfer},
    };
    for (const HeaderCase& c : cases) {
        std::string path = TempPath("big-header.tif");
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(nullptr, f);
        std::fwrite(c.Bytes.data(), 1, c.Bytes.size(), f);
        std::fclose(f);
        EXPECT_EQ(c.Status, QueryTiff(path).Status) << c.Name;
    }
}

// The 8-byte types belong to BigTIFF: a classic file that uses them is
// refused as before.
TEST(ReadBigTiff, EightByteTypesInAClassicFileAreRefused) {
    for (uint16_t type : {TypeLong8, TypeIfd8, TypeSignedLong8}) {
        TiffBuilder b;
        b.Tag64(TagImageWidth, type, {16}).Tag(TagImageLength, TypeShort, {2}).Tag(TagPhotometric, TypeShort, {PhotometricBlackIsZero}).Strips({{0xF0, 0x0F, 0xAA, 0x55}});
        EXPECT_EQ(StatusMalformed, QueryTiff(b.Write(TempPath("classic-long8.tif"))).Status) << type;
    }
}

}  // namespace
