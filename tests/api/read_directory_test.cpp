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
    if (!skip(TagImageWidth)) b.Tag(TagImageWidth, TypeLong, {16});
    if (!skip(TagImageLength)) b.Tag(TagImageLength, TypeShort, {2});
    if (!skip(TagBitsPerSample)) b.Tag(TagBitsPerSample, TypeShort, {1});
    if (!skip(TagCompression)) b.Tag(TagCompression, TypeShort, {CompressionNone});
    if (!skip(TagPhotometric)) b.Tag(TagPhotometric, TypeShort, {PhotometricBlackIsZero});
    if (!skip(TagStripOffsets)) b.Tag(TagStripOffsets, TypeLong, {b.AddData({0xF0, 0x0F, 0xAA, 0x55})});
    if (!skip(TagSamplesPerPixel)) b.Tag(TagSamplesPerPixel, TypeShort, {1});
    if (!skip(TagRowsPerStrip)) b.Tag(TagRowsPerStrip, TypeLong, {2});
    if (!skip(TagStripByteCounts)) b.Tag(TagStripByteCounts, TypeLong, {4});
}

std::vector<uint32_t> Map(uint32_t n) { return std::vector<uint32_t>(n, 0x1234); }

struct DirectoryCase {
    const char* Name;
    std::function<void(TiffBuilder&)> Build;
    uint32_t Status;
    int32_t Reduction;
    // The same entries are another file in BigTIFF: version 43 is its own, and
    // values of up to 8 bytes stand in the entry.
    bool ClassicOnly = false;
};

const DirectoryCase kCases[] = {
    {"BaseImageIsAccepted", [](TiffBuilder& b) { BaseTags(b); }, StatusOk, 1},
    {"WidthRepeatedWithSameValue", [](TiffBuilder& b) { BaseTags(b); b.Tag(TagImageWidth, TypeLong, {16}); }, StatusOk, 1},
    {"WidthRepeatedWithOtherValue", [](TiffBuilder& b) { BaseTags(b); b.Tag(TagImageWidth, TypeLong, {17}); }, StatusFieldConflict, 1},
    {"WidthZero", [](TiffBuilder& b) { BaseTags(b, {TagImageWidth}); b.Tag(TagImageWidth, TypeLong, {0}); }, StatusFieldConflict, 1},
    {"WidthMissing", [](TiffBuilder& b) { BaseTags(b, {TagImageWidth}); }, StatusMalformed, 1},
    {"WidthOfAsciiType", [](TiffBuilder& b) { BaseTags(b, {TagImageWidth}); b.Tag(TagImageWidth, TypeAscii, {16}); }, StatusMalformed, 1},
    {"WidthWithCountTwo", [](TiffBuilder& b) { BaseTags(b, {TagImageWidth}); b.Tag(TagImageWidth, TypeShort, {16, 16}); }, StatusMalformed, 1},
    {"PhotometricHundredIsNotGiven", [](TiffBuilder& b) { BaseTags(b, {TagPhotometric}); b.Tag(TagPhotometric, TypeShort, {100}); }, StatusFieldConflict, 1},
    {"PhotometricMissingOneSampleIsBlackIsZero", [](TiffBuilder& b) { BaseTags(b, {TagPhotometric}); }, StatusOk, 1},
    {"PhotometricMissingWithExtraSamplesKeepsItsRefusal", [](TiffBuilder& b) { BaseTags(b, {TagBitsPerSample, TagPhotometric, TagSamplesPerPixel}); b.Tag(TagBitsPerSample, TypeShort, {8, 8, 8, 8}).Tag(TagSamplesPerPixel, TypeShort, {4}).Tag(TagExtraSamples, TypeShort, {2}); }, StatusMalformed, 1},
    {"PhotometricMissingTwoSamplesStaysRefused", [](TiffBuilder& b) { BaseTags(b, {TagBitsPerSample, TagPhotometric, TagSamplesPerPixel}); b.Tag(TagBitsPerSample, TypeShort, {8, 8}); }, StatusMalformed, 1},
    {"TilesWithoutStripsAreATiledImage", [](TiffBuilder& b) { BaseTags(b, {TagStripOffsets, TagStripByteCounts}); b.Tag(TagTileWidth, TypeShort, {16}).Tag(TagTileLength, TypeShort, {16}).Tag(TagTileOffsets, TypeLong, {8}).Tag(TagTileByteCounts, TypeLong, {4}); }, StatusOk, 1},
    {"OrientationCountTwo", [](TiffBuilder& b) { BaseTags(b); b.Tag(TagOrientation, TypeShort, {1, 1}); }, StatusMalformed, 1},
    {"PhotometricMask", [](TiffBuilder& b) { BaseTags(b, {TagPhotometric}); b.Tag(TagPhotometric, TypeShort, {PhotometricMask}); }, StatusUnsupported, 1},
    {"PhotometricYCbCr", [](TiffBuilder& b) { BaseTags(b, {TagPhotometric}); b.Tag(TagPhotometric, TypeShort, {6}); }, StatusMalformed, 1},
    {"SamplesTooWideForByte", [](TiffBuilder& b) { BaseTags(b, {TagSamplesPerPixel}); b.Tag(TagSamplesPerPixel, TypeShort, {256}); }, StatusFieldConflict, 1},
    {"BitsCountDisagreesWithSamplesAfter", [](TiffBuilder& b) { BaseTags(b, {TagBitsPerSample}); b.Tag(TagBitsPerSample, TypeShort, {8, 8, 8}); }, StatusFieldConflict, 1},
    {"BitsCountDisagreesWithSamplesBefore", [](TiffBuilder& b) { b.Tag(TagSamplesPerPixel, TypeShort, {1}); BaseTags(b, {TagBitsPerSample}); b.Tag(TagBitsPerSample, TypeShort, {8, 8, 8}); }, StatusFieldConflict, 1},
    {"NoBitsButSamplesIsBilevel", [](TiffBuilder& b) { BaseTags(b, {TagBitsPerSample}); }, StatusOk, 1},
    {"NoBitsNoSamplesIsBilevel", [](TiffBuilder& b) { b.Tag(TagImageWidth, TypeLong, {16}).Tag(TagImageLength, TypeLong, {2}).Tag(TagPhotometric, TypeShort, {PhotometricWhiteIsZero}); b.Strips({{1, 2, 3, 4}}); }, StatusOk, 1},
    {"GreyscaleEightBits", [](TiffBuilder& b) { BaseTags(b, {TagBitsPerSample}); b.Tag(TagBitsPerSample, TypeShort, {8}); }, StatusOk, 1},
    {"GreyscaleTwelveBits", [](TiffBuilder& b) { BaseTags(b, {TagBitsPerSample}); b.Tag(TagBitsPerSample, TypeShort, {12}); }, StatusUnsupported, 1},
    {"GreyscaleThirtyTwoBits", [](TiffBuilder& b) { BaseTags(b, {TagBitsPerSample}); b.Tag(TagBitsPerSample, TypeShort, {32}); }, StatusUnsupported, 1},
    {"GreyscaleSignedSamples", [](TiffBuilder& b) { BaseTags(b, {TagBitsPerSample}); b.Tag(TagBitsPerSample, TypeShort, {8}).Tag(TagSampleFormat, TypeShort, {2}); }, StatusUnsupported, 1},
    {"GreyscaleFloatSamples", [](TiffBuilder& b) { BaseTags(b, {TagBitsPerSample}); b.Tag(TagBitsPerSample, TypeShort, {16}).Tag(TagSampleFormat, TypeShort, {3}); }, StatusUnsupported, 1},
    {"GreyscaleOneBitWithExtraSample", [](TiffBuilder& b) { BaseTags(b, {TagBitsPerSample, TagSamplesPerPixel}); b.Tag(TagBitsPerSample, TypeShort, {1, 1}).Tag(TagSamplesPerPixel, TypeShort, {2}).Tag(TagExtraSamples, TypeShort, {2}); }, StatusUnsupported, 1},
    {"SixteenBitFloatingPointPredictor", [](TiffBuilder& b) { BaseTags(b, {TagBitsPerSample}); b.Tag(TagBitsPerSample, TypeShort, {16}).Tag(TagPredictor, TypeShort, {3}); }, StatusUnsupported, 1},
    {"StripCountBeyondWhatTheFileHolds", [](TiffBuilder& b) { BaseTags(b, {TagStripOffsets}); b.RawTag(TagStripOffsets, TypeLong, 16384, 8); }, StatusMalformed, 1},
    {"StripOffsetsGivenTwice", [](TiffBuilder& b) { BaseTags(b); b.Tag(TagStripOffsets, TypeLong, {8}); }, StatusFieldConflict, 1},
    {"ByteCountsCountDisagrees", [](TiffBuilder& b) { BaseTags(b, {TagStripByteCounts}); b.Tag(TagStripByteCounts, TypeLong, {2, 2}); }, StatusFieldConflict, 1},
    {"NoStripOffsets", [](TiffBuilder& b) { BaseTags(b, {TagStripOffsets}); }, StatusMalformed, 1},
    {"NoStrips", [](TiffBuilder& b) { BaseTags(b, {TagStripOffsets}); b.Tag(400, TypeShort, {1}); }, StatusMalformed, 1},
    {"ColorMapCountNotMultipleOfThree", [](TiffBuilder& b) { BaseTags(b); b.Tag(TagColorMap, TypeShort, Map(770)); }, StatusFieldConflict, 1},
    {"ColorMapTooLarge", [](TiffBuilder& b) { BaseTags(b); b.Tag(TagColorMap, TypeShort, Map(771)); }, StatusUnsupported, 1},
    {"ColorMapOnBilevel", [](TiffBuilder& b) { BaseTags(b); b.Tag(TagColorMap, TypeShort, Map(6)); }, StatusMalformed, 1},
    {"PaletteMapRepeated", [](TiffBuilder& b) { BaseTags(b, {TagPhotometric}); b.Tag(TagPhotometric, TypeShort, {PhotometricPalette}).Tag(TagColorMap, TypeShort, Map(6)).Tag(TagColorMap, TypeShort, Map(6)); }, StatusOk, 1},
    {"PaletteTwoBits", [](TiffBuilder& b) { BaseTags(b, {TagBitsPerSample, TagPhotometric}); b.Tag(TagBitsPerSample, TypeShort, {2}).Tag(TagPhotometric, TypeShort, {PhotometricPalette}).Tag(TagColorMap, TypeShort, Map(12)); }, StatusOk, 1},
    {"PaletteTwoBitsWithFourBitMap", [](TiffBuilder& b) { BaseTags(b, {TagBitsPerSample, TagPhotometric}); b.Tag(TagBitsPerSample, TypeShort, {2}).Tag(TagPhotometric, TypeShort, {PhotometricPalette}).Tag(TagColorMap, TypeShort, Map(48)); }, StatusMalformed, 1},
    {"PaletteSixteenBits", [](TiffBuilder& b) { BaseTags(b, {TagBitsPerSample, TagPhotometric}); b.Tag(TagBitsPerSample, TypeShort, {16}).Tag(TagPhotometric, TypeShort, {PhotometricPalette}).Tag(TagColorMap, TypeShort, Map(3 * 65536)); }, StatusUnsupported, 1},
    {"PaletteFourBitsWithFullMap", [](TiffBuilder& b) { BaseTags(b, {TagBitsPerSample, TagPhotometric}); b.Tag(TagBitsPerSample, TypeShort, {4}).Tag(TagPhotometric, TypeShort, {PhotometricPalette}).Tag(TagColorMap, TypeShort, Map(768)); }, StatusMalformed, 1},
    {"PaletteWithoutMap", [](TiffBuilder& b) { BaseTags(b, {TagPhotometric}); b.Tag(TagPhotometric, TypeShort, {PhotometricPalette}); }, StatusMalformed, 1},
    {"RgbWithColorMap", [](TiffBuilder& b) { BaseTags(b, {TagBitsPerSample, TagPhotometric, TagSamplesPerPixel}); b.Tag(TagBitsPerSample, TypeShort, {8, 8, 8}).Tag(TagPhotometric, TypeShort, {PhotometricRgb}).Tag(TagColorMap, TypeShort, Map(6)); }, StatusMalformed, 1},
    {"RgbSixteenBits", [](TiffBuilder& b) { b.Tag(TagImageWidth, TypeLong, {1}).Tag(TagImageLength, TypeLong, {1}).Tag(TagBitsPerSample, TypeShort, {16, 16, 16}).Tag(TagPhotometric, TypeShort, {PhotometricRgb}); b.Strips({{0, 0, 0, 0, 0, 0}}); }, StatusOk, 1},
    {"RgbTwelveBits", [](TiffBuilder& b) { b.Tag(TagImageWidth, TypeLong, {1}).Tag(TagImageLength, TypeLong, {1}).Tag(TagBitsPerSample, TypeShort, {12, 12, 12}).Tag(TagPhotometric, TypeShort, {PhotometricRgb}); b.Strips({{0, 0, 0, 0, 0}}); }, StatusUnsupported, 1},
    {"RgbWithAlphaOfOtherBits", [](TiffBuilder& b) { b.Tag(TagImageWidth, TypeLong, {1}).Tag(TagImageLength, TypeLong, {1}).Tag(TagBitsPerSample, TypeShort, {8, 8, 8, 16}).Tag(TagPhotometric, TypeShort, {PhotometricRgb}).Tag(TagExtraSamples, TypeShort, {2}); b.Strips({{0, 0, 0, 0, 0}}); }, StatusUnsupported, 1},
    {"OrientationTwo", [](TiffBuilder& b) { BaseTags(b); b.Tag(TagOrientation, TypeShort, {2}); }, StatusMalformed, 1},
    {"PlanarTwoOfOneSampleIsContiguous", [](TiffBuilder& b) { BaseTags(b); b.Tag(TagPlanarConfiguration, TypeShort, {2}); }, StatusOk, 1},
    {"PlanarThree", [](TiffBuilder& b) { BaseTags(b); b.Tag(TagPlanarConfiguration, TypeShort, {3}); }, StatusMalformed, 1},
    {"CompressionGroup3", [](TiffBuilder& b) { BaseTags(b, {TagCompression}); b.Tag(TagCompression, TypeShort, {CompressionGroup3}); }, StatusGroup3Fax, 1},
    {"CompressionGroup4", [](TiffBuilder& b) { BaseTags(b, {TagCompression}); b.Tag(TagCompression, TypeShort, {CompressionGroup4}); }, StatusGroup4Fax, 1},
    {"CompressionHuffman", [](TiffBuilder& b) { BaseTags(b, {TagCompression}); b.Tag(TagCompression, TypeShort, {CompressionHuffman}); }, StatusUnsupported, 1},
    {"CompressionJpeg", [](TiffBuilder& b) { BaseTags(b, {TagCompression}); b.Tag(TagCompression, TypeShort, {7}); }, StatusMalformed, 1},
    {"UnknownTagsAreSkipped", [](TiffBuilder& b) { b.Tag(TagNewSubfileType, TypeLong, {0}).Tag(TagImageDescription, TypeAscii, {'h', 'i', '!', ' ', 'x', 0}); BaseTags(b); b.RawTag(400, 99, 0xFFFFFFFF, 0xFFFFFFFF); }, StatusOk, 1},
    {"ResolutionDenominatorZeroIsUnknown", [](TiffBuilder& b) { BaseTags(b); b.Tag(TagXResolution, TypeRational, {72, 0}); }, StatusOk, 1},
    {"ResolutionCountThree", [](TiffBuilder& b) { BaseTags(b); b.RawTag(TagXResolution, TypeRational, 3, 8); }, StatusMalformed, 1},
    {"ResolutionOfShortType", [](TiffBuilder& b) { BaseTags(b); b.Tag(TagXResolution, TypeShort, {72}); }, StatusOk, 1},
    {"ResolutionOfAsciiType", [](TiffBuilder& b) { BaseTags(b); b.Tag(TagXResolution, TypeAscii, {'7', '2', 0}); }, StatusMalformed, 1},
    {"ResolutionUnitFour", [](TiffBuilder& b) { BaseTags(b); b.Tag(TagResolutionUnit, TypeShort, {4}); }, StatusMalformed, 1},
    {"DotRangeHighAboveByteAndNotAboveLow", [](TiffBuilder& b) { BaseTags(b); b.Tag(TagDotRange, TypeShort, {300, 300}); }, StatusMalformed, 1},
    {"DotRangeInvertedWithinByte", [](TiffBuilder& b) { BaseTags(b); b.Tag(TagDotRange, TypeShort, {300, 200}); }, StatusOk, 1},
    {"DotRangeCountOdd", [](TiffBuilder& b) { BaseTags(b); b.Tag(TagDotRange, TypeShort, {0, 255, 0}); }, StatusMalformed, 1},
    {"PredictorWithReduction", [](TiffBuilder& b) { BaseTags(b); b.Tag(TagPredictor, TypeShort, {PredictorHorizontal}); }, StatusPredictorReduced, 2},
    {"PredictorWithoutReduction", [](TiffBuilder& b) { BaseTags(b); b.Tag(TagPredictor, TypeShort, {PredictorHorizontal}); }, StatusOk, 1},
    {"TwoStripsWithoutRowsPerStrip", [](TiffBuilder& b) { BaseTags(b, {TagRowsPerStrip}); b.Tag(TagStripOffsets, TypeLong, {8, 8}).Tag(TagStripByteCounts, TypeLong, {2, 2}); }, StatusFieldConflict, 1},
    {"PackBitsWithoutByteCounts", [](TiffBuilder& b) { BaseTags(b, {TagStripByteCounts}); b.Tag(TagCompression, TypeShort, {CompressionPackBits}); }, StatusFieldConflict, 1},
    {"ByteOrderMarkInvalid", [](TiffBuilder& b) { BaseTags(b); b.Header("IM", 42); }, StatusMalformed, 1},
    {"VersionFortyThree", [](TiffBuilder& b) { BaseTags(b); b.Header("II", 43); }, StatusMalformed, 1, true},
    {"IfdOffsetPastEnd", [](TiffBuilder& b) { BaseTags(b); b.IfdOffset(1u << 30); }, StatusShortTransfer, 1},
    {"StripCountOverflowsSixteenBits", [](TiffBuilder& b) { BaseTags(b, {TagStripOffsets}); b.RawTag(TagStripOffsets, TypeLong, 65537, 8); }, StatusMalformed, 1},
    {"CountTimesSizeWrapsToInline", [](TiffBuilder& b) { BaseTags(b, {TagStripByteCounts}); b.RawTag(TagStripByteCounts, TypeLong, 0x40000001, 8); }, StatusMalformed, 1},
    {"StripCountOfAllBits", [](TiffBuilder& b) { BaseTags(b, {TagStripByteCounts}); b.RawTag(TagStripByteCounts, TypeShort, 0xFFFFFFFF, 8); }, StatusMalformed, 1},
    {"StripValuesPastEndOfFile", [](TiffBuilder& b) { BaseTags(b, {TagStripOffsets, TagStripByteCounts}); b.RawTag(TagStripOffsets, TypeShort, 4, 1u << 30).RawTag(TagStripByteCounts, TypeShort, 4, 8); }, StatusShortTransfer, 1, true},
    {"ColorMapPastEndBeforeAGoodOne", [](TiffBuilder& b) { BaseTags(b, {TagPhotometric}); b.Tag(TagPhotometric, TypeShort, {PhotometricPalette}).RawTag(TagColorMap, TypeShort, 6, 1u << 30).Tag(TagColorMap, TypeShort, Map(6)); }, StatusShortTransfer, 1},
    {"ColorMapOfRationalType", [](TiffBuilder& b) { BaseTags(b, {TagPhotometric}); b.Tag(TagPhotometric, TypeShort, {PhotometricPalette}).RawTag(TagColorMap, TypeRational, 6, 8); }, StatusMalformed, 1},
    {"ResolutionOfLongTypeInline", [](TiffBuilder& b) { BaseTags(b); b.Tag(TagXResolution, TypeLong, {72}).Tag(TagYResolution, TypeLong, {0x7FFFFFF0}); }, StatusOk, 1},
    {"ResolutionOfLongTypeZero", [](TiffBuilder& b) { BaseTags(b); b.Tag(TagXResolution, TypeLong, {0}); }, StatusOk, 1},
    {"ValuesPastEndOfFile", [](TiffBuilder& b) { BaseTags(b, {TagBitsPerSample, TagSamplesPerPixel}); b.RawTag(TagBitsPerSample, TypeShort, 3, 1u << 30); }, StatusShortTransfer, 1, true},
};

class DirectoryStatus : public testing::TestWithParam<DirectoryCase> {};

// Every fault gives a BigTIFF file the status it gives a classic one.
TEST_P(DirectoryStatus, QueryReportsStatus) {
    for (TiffLayout layout : {TiffLayout::Classic, TiffLayout::Big}) {
        if (layout == TiffLayout::Big && GetParam().ClassicOnly) continue;
        for (ByteOrder order : {ByteOrder::Little, ByteOrder::Big}) {
            TiffBuilder b(order, layout);
            GetParam().Build(b);
            std::string path = b.Write(TempPath(std::string(GetParam().Name) + ".tif"));
            ReadOutcome q = QueryTiff(path, GetParam().Reduction);
            EXPECT_EQ(GetParam().Status, q.Status) << (order == ByteOrder::Big ? "big-endian" : "little-endian")
                                                   << (layout == TiffLayout::Big ? ", BigTIFF" : "");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, DirectoryStatus, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<DirectoryCase>& i) { return std::string(i.param.Name); });

}  // namespace
