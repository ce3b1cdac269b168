// The header and first directory: which files are refused with which status,
// and what a mode-0 query reports for the ones that are accepted.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "read_call.h"
#include "temp_dir.h"
#include "tiff_builder.h"

namespace {

// A bilevel 16 x 2 image; `skip` leaves out some of its tags so that a case
// can give them itself (or leave them out).
void BaseTags(TiffBuilder& b, std::initializer_list<uint16_t> skipped = {}) {
    auto skip = [&](uint16_t tag) { return std::find(skipped.begin(), skipped.end(), tag) != skipped.end(); };
    if (!skip(256)) b.Tag(TagImageWidth, TypeLong, {16});
    if (!skip(257)) b.Tag(TagImageLength, TypeShort, {2});
    if (!skip(258)) b.Tag(TagBitsPerSample, TypeShort, {1});
    if (!skip(259)) b.Tag(TagCompression, TypeShort, {1});
    if (!skip(262)) b.Tag(TagPhotometric, TypeShort, {1});
    if (!skip(273)) b.Tag(TagStripOffsets, TypeLong, {b.AddData({0xF0, 0x0F, 0xAA, 0x55})});
    if (!skip(277)) b.Tag(TagSamplesPerPixel, TypeShort, {1});
    if (!skip(278)) b.Tag(TagRowsPerStrip, TypeLong, {2});
    if (!skip(279)) b.Tag(TagStripByteCounts, TypeLong, {4});
}

std::vector<uint32_t> Map(uint32_t n) { return std::vector<uint32_t>(n, 0x1234); }

struct DirectoryCase {
    const char* Name;
    std::function<void(TiffBuilder&)> Build;
    uint32_t Status;
    int32_t Reduction;
};

const DirectoryCase kCases[] = {
    {"BaseImageIsAccepted", [](TiffBuilder& b) { BaseTags(b); }, StatusOk, 1},
    {"WidthRepeatedWithSameValue", [](TiffBuilder& b) { BaseTags(b); b.Tag(TagImageWidth, TypeLong, {16}); }, StatusOk, 1},
    {"WidthRepeatedWithOtherValue", [](TiffBuilder& b) { BaseTags(b); b.Tag(TagImageWidth, TypeLong, {17}); }, StatusFieldConflict, 1},
    {"WidthZero", [](TiffBuilder& b) { BaseTags(b, {256}); b.Tag(TagImageWidth, TypeLong, {0}); }, StatusFieldConflict, 1},
    {"WidthMissing", [](TiffBuilder& b) { BaseTags(b, {256}); }, StatusMalformed, 1},
    {"WidthOfAsciiType", [](TiffBuilder& b) { BaseTags(b, {256}); b.Tag(TagImageWidth, TypeAscii, {16}); }, StatusMalformed, 1},
    {"WidthWithCountTwo", [](TiffBuilder& b) { BaseTags(b, {256}); b.Tag(TagImageWidth, TypeShort, {16, 16}); }, StatusMalformed, 1},
    {"PhotometricHundredIsNotGiven", [](TiffBuilder& b) { BaseTags(b, {262}); b.Tag(TagPhotometric, TypeShort, {100}); }, StatusFieldConflict, 1},
    {"PhotometricMissing", [](TiffBuilder& b) { BaseTags(b, {262}); }, StatusMalformed, 1},
    {"PhotometricMask", [](TiffBuilder& b) { BaseTags(b, {262}); b.Tag(TagPhotometric, TypeShort, {4}); }, StatusUnsupported, 1},
    {"PhotometricYCbCr", [](TiffBuilder& b) { BaseTags(b, {262}); b.Tag(TagPhotometric, TypeShort, {6}); }, StatusMalformed, 1},
    {"SamplesTooWideForByte", [](TiffBuilder& b) { BaseTags(b, {277}); b.Tag(TagSamplesPerPixel, TypeShort, {256}); }, StatusFieldConflict, 1},
    {"BitsCountDisagreesWithSamplesAfter", [](TiffBuilder& b) { BaseTags(b, {258}); b.Tag(TagBitsPerSample, TypeShort, {8, 8, 8}); }, StatusFieldConflict, 1},
    {"BitsCountDisagreesWithSamplesBefore", [](TiffBuilder& b) { b.Tag(TagSamplesPerPixel, TypeShort, {1}); BaseTags(b, {258}); b.Tag(TagBitsPerSample, TypeShort, {8, 8, 8}); }, StatusFieldConflict, 1},
    {"NoBitsButSamplesIsBilevel", [](TiffBuilder& b) { BaseTags(b, {258}); }, StatusOk, 1},
    {"NoBitsNoSamplesIsBilevel", [](TiffBuilder& b) { b.Tag(TagImageWidth, TypeLong, {16}).Tag(TagImageLength, TypeLong, {2}).Tag(TagPhotometric, TypeShort, {0}); b.Strips({{1, 2, 3, 4}}); }, StatusOk, 1},
    {"GreyscaleEightBits", [](TiffBuilder& b) { BaseTags(b, {258}); b.Tag(TagBitsPerSample, TypeShort, {8}); }, StatusUnsupported, 1},
    {"StripCountBeyondWhatTheFileHolds", [](TiffBuilder& b) { BaseTags(b, {273}); b.RawTag(TagStripOffsets, TypeLong, 16384, 8); }, StatusMalformed, 1},
    {"StripOffsetsGivenTwice", [](TiffBuilder& b) { BaseTags(b); b.Tag(TagStripOffsets, TypeLong, {8}); }, StatusFieldConflict, 1},
    {"ByteCountsCountDisagrees", [](TiffBuilder& b) { BaseTags(b, {279}); b.Tag(TagStripByteCounts, TypeLong, {2, 2}); }, StatusFieldConflict, 1},
    {"NoStripOffsets", [](TiffBuilder& b) { BaseTags(b, {273}); }, StatusMalformed, 1},
    {"NoStrips", [](TiffBuilder& b) { BaseTags(b, {273}); b.Tag(400, TypeShort, {1}); }, StatusMalformed, 1},
    {"ColorMapCountNotMultipleOfThree", [](TiffBuilder& b) { BaseTags(b); b.Tag(TagColorMap, TypeShort, Map(770)); }, StatusFieldConflict, 1},
    {"ColorMapTooLarge", [](TiffBuilder& b) { BaseTags(b); b.Tag(TagColorMap, TypeShort, Map(771)); }, StatusUnsupported, 1},
    {"ColorMapOnBilevel", [](TiffBuilder& b) { BaseTags(b); b.Tag(TagColorMap, TypeShort, Map(6)); }, StatusMalformed, 1},
    {"PaletteMapRepeated", [](TiffBuilder& b) { BaseTags(b, {262}); b.Tag(TagPhotometric, TypeShort, {3}).Tag(TagColorMap, TypeShort, Map(6)).Tag(TagColorMap, TypeShort, Map(6)); }, StatusOk, 1},
    {"PaletteTwoBits", [](TiffBuilder& b) { BaseTags(b, {258, 262}); b.Tag(TagBitsPerSample, TypeShort, {2}).Tag(TagPhotometric, TypeShort, {3}).Tag(TagColorMap, TypeShort, Map(12)); }, StatusUnsupported, 1},
    {"PaletteFourBitsWithFullMap", [](TiffBuilder& b) { BaseTags(b, {258, 262}); b.Tag(TagBitsPerSample, TypeShort, {4}).Tag(TagPhotometric, TypeShort, {3}).Tag(TagColorMap, TypeShort, Map(768)); }, StatusMalformed, 1},
    {"PaletteWithoutMap", [](TiffBuilder& b) { BaseTags(b, {262}); b.Tag(TagPhotometric, TypeShort, {3}); }, StatusMalformed, 1},
    {"RgbWithColorMap", [](TiffBuilder& b) { BaseTags(b, {258, 262, 277}); b.Tag(TagBitsPerSample, TypeShort, {8, 8, 8}).Tag(TagPhotometric, TypeShort, {2}).Tag(TagColorMap, TypeShort, Map(6)); }, StatusMalformed, 1},
    {"RgbSixteenBits", [](TiffBuilder& b) { b.Tag(TagImageWidth, TypeLong, {1}).Tag(TagImageLength, TypeLong, {1}).Tag(TagBitsPerSample, TypeShort, {16, 16, 16}).Tag(TagPhotometric, TypeShort, {2}); b.Strips({{0, 0, 0, 0, 0, 0}}); }, StatusUnsupported, 1},
    {"OrientationTwo", [](TiffBuilder& b) { BaseTags(b); b.Tag(TagOrientation, TypeShort, {2}); }, StatusMalformed, 1},
    {"PlanarTwo", [](TiffBuilder& b) { BaseTags(b); b.Tag(TagPlanarConfiguration, TypeShort, {2}); }, StatusMalformed, 1},
    {"CompressionGroup3", [](TiffBuilder& b) { BaseTags(b, {259}); b.Tag(TagCompression, TypeShort, {3}); }, StatusGroup3Fax, 1},
    {"CompressionGroup4", [](TiffBuilder& b) { BaseTags(b, {259}); b.Tag(TagCompression, TypeShort, {4}); }, StatusGroup4Fax, 1},
    {"CompressionHuffman", [](TiffBuilder& b) { BaseTags(b, {259}); b.Tag(TagCompression, TypeShort, {2}); }, StatusUnsupported, 1},
    {"CompressionJpeg", [](TiffBuilder& b) { BaseTags(b, {259}); b.Tag(TagCompression, TypeShort, {7}); }, StatusMalformed, 1},
    {"UnknownTagsAreSkipped", [](TiffBuilder& b) { b.Tag(TagNewSubfileType, TypeLong, {0}).Tag(TagImageDescription, TypeAscii, {'h', 'i', '!', ' ', 'x', 0}); BaseTags(b); b.RawTag(400, 99, 0xFFFFFFFF, 0xFFFFFFFF); }, StatusOk, 1},
    {"ResolutionDenominatorZero", [](TiffBuilder& b) { BaseTags(b); b.Tag(TagXResolution, TypeRational, {72, 0}); }, StatusFieldConflict, 1},
    {"ResolutionCountThree", [](TiffBuilder& b) { BaseTags(b); b.RawTag(TagXResolution, TypeRational, 3, 8); }, StatusMalformed, 1},
    {"ResolutionOfShortType", [](TiffBuilder& b) { BaseTags(b); b.Tag(TagXResolution, TypeShort, {72}); }, StatusMalformed, 1},
    {"ResolutionUnitFour", [](TiffBuilder& b) { BaseTags(b); b.Tag(TagResolutionUnit, TypeShort, {4}); }, StatusMalformed, 1},
    {"DotRangeHighAboveByteAndNotAboveLow", [](TiffBuilder& b) { BaseTags(b); b.Tag(TagDotRange, TypeShort, {300, 300}); }, StatusMalformed, 1},
    {"DotRangeInvertedWithinByte", [](TiffBuilder& b) { BaseTags(b); b.Tag(TagDotRange, TypeShort, {300, 200}); }, StatusOk, 1},
    {"DotRangeCountOdd", [](TiffBuilder& b) { BaseTags(b); b.Tag(TagDotRange, TypeShort, {0, 255, 0}); }, StatusMalformed, 1},
    {"PredictorWithReduction", [](TiffBuilder& b) { BaseTags(b); b.Tag(TagPredictor, TypeShort, {2}); }, StatusPredictorReduced, 2},
    {"PredictorWithoutReduction", [](TiffBuilder& b) { BaseTags(b); b.Tag(TagPredictor, TypeShort, {2}); }, StatusOk, 1},
    {"TwoStripsWithoutRowsPerStrip", [](TiffBuilder& b) { BaseTags(b, {278}); b.Tag(TagStripOffsets, TypeLong, {8, 8}).Tag(TagStripByteCounts, TypeLong, {2, 2}); }, StatusFieldConflict, 1},
    {"PackBitsWithoutByteCounts", [](TiffBuilder& b) { BaseTags(b, {279}); b.Tag(TagCompression, TypeShort, {32773}); }, StatusFieldConflict, 1},
    {"ByteOrderMarkInvalid", [](TiffBuilder& b) { BaseTags(b); b.Header("IM", 42); }, StatusMalformed, 1},
    {"VersionFortyThree", [](TiffBuilder& b) { BaseTags(b); b.Header("II", 43); }, StatusMalformed, 1},
    {"IfdOffsetPastEnd", [](TiffBuilder& b) { BaseTags(b); b.IfdOffset(1u << 30); }, StatusShortTransfer, 1},
    {"StripCountOverflowsSixteenBits", [](TiffBuilder& b) { BaseTags(b, {273}); b.RawTag(TagStripOffsets, TypeLong, 65537, 8); }, StatusMalformed, 1},
    {"CountTimesSizeWrapsToInline", [](TiffBuilder& b) { BaseTags(b, {279}); b.RawTag(TagStripByteCounts, TypeLong, 0x40000001, 8); }, StatusMalformed, 1},
    {"StripCountOfAllBits", [](TiffBuilder& b) { BaseTags(b, {279}); b.RawTag(TagStripByteCounts, TypeShort, 0xFFFFFFFF, 8); }, StatusMalformed, 1},
    {"StripValuesPastEndOfFile", [](TiffBuilder& b) { BaseTags(b, {273, 279}); b.RawTag(TagStripOffsets, TypeShort, 4, 1u << 30).RawTag(TagStripByteCounts, TypeShort, 4, 8); }, StatusShortTransfer, 1},
    {"ColorMapPastEndBeforeAGoodOne", [](TiffBuilder& b) { BaseTags(b, {262}); b.Tag(TagPhotometric, TypeShort, {3}).RawTag(TagColorMap, TypeShort, 6, 1u << 30).Tag(TagColorMap, TypeShort, Map(6)); }, StatusShortTransfer, 1},
    {"ColorMapOfRationalType", [](TiffBuilder& b) { BaseTags(b, {262}); b.Tag(TagPhotometric, TypeShort, {3}).RawTag(TagColorMap, TypeRational, 6, 8); }, StatusMalformed, 1},
    {"ResolutionOfLongTypeInline", [](TiffBuilder& b) { BaseTags(b); b.Tag(TagXResolution, TypeLong, {72}).Tag(TagYResolution, TypeLong, {0x7FFFFFF0}); }, StatusOk, 1},
    {"ResolutionOfLongTypeZero", [](TiffBuilder& b) { BaseTags(b); b.Tag(TagXResolution, TypeLong, {0}); }, StatusOk, 1},
    {"ValuesPastEndOfFile", [](TiffBuilder& b) { BaseTags(b, {258, 277}); b.RawTag(TagBitsPerSample, TypeShort, 3, 1u << 30); }, StatusShortTransfer, 1},
};

class DirectoryStatus : public testing::TestWithParam<DirectoryCase> {};

TEST_P(DirectoryStatus, QueryReportsStatus) {
    for (ByteOrder order : {ByteOrder::Little, ByteOrder::Big}) {
        TiffBuilder b(order);
        GetParam().Build(b);
        std::string path = b.Write(TempPath(std::string(GetParam().Name) + ".tif"));
        ReadOutcome q = QueryTiff(path, GetParam().Reduction);
        EXPECT_EQ(GetParam().Status, q.Status) << (order == ByteOrder::Big ? "big-endian" : "little-endian");
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, DirectoryStatus, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<DirectoryCase>& i) { return std::string(i.param.Name); });

}  // namespace
