// Worked rows of the kinds the reader converts, one line each: what the
// stored bytes become, the colour table, and what ExtraInfo.Predictor says
// of the delivered samples.
#include <gtest/gtest.h>

#include "api_binding.h"
#include "read_call.h"
#include "temp_dir.h"
#include "tiff_builder.h"

namespace {

struct WorkedCase {
    const char* Name;
    ByteOrder Order;
    uint32_t Photometric, Bits, Samples, Width, Compression, Predictor;
    std::vector<uint8_t> Row;           // one stored row
    std::vector<uint8_t> Want;          // the delivered bitmap row, padded
    uint16_t Bitmap;                    // bits per pixel delivered
    uint16_t DeliveredPredictor;
    std::vector<uint8_t> TableStart;    // the first colour-table entries (BGR0)
};

const WorkedCase Cases[] = {
    {"2-bit values widen to 4-bit indices, odd width", ByteOrder::Little, 1, 2, 1, 5, 1, 1, {0x1B, 0xC0},
     {0x01, 0x23, 0x30, 0}, 4, 1, {0, 0, 0, 0, 85, 85, 85, 0, 170, 170, 170, 0}},
    {"4-bit WhiteIsZero: data as stored, ramp reversed", ByteOrder::Big, 0, 4, 1, 2, 1, 1, {0x0F},
     {0x0F, 0, 0, 0}, 4, 1, {255, 255, 255, 0, 238, 238, 238, 0}},
    {"16-bit grey rounds to nearest, little-endian", ByteOrder::Little, 1, 16, 1, 4, 1, 1,
     {0x7F, 0x00, 0x81, 0x00, 0x7F, 0x80, 0xFF, 0xFF}, {0, 1, 128, 255}, 8, 1, {0, 0, 0, 0, 1, 1, 1, 0}},
    {"16-bit RGB big-endian becomes BGR", ByteOrder::Big, 2, 16, 3, 1, 1, 1, {0x01, 0x00, 0x80, 0x7F, 0xFF, 0xFF},
     {255, 128, 1, 0}, 24, 1, {}},
    // Differencing belongs to LZW and Deflate: uncompressed, the samples are
    // read as stored, as libtiff reads them, and nothing is left differenced.
    {"16-bit Predictor 2 uncompressed is read as stored", ByteOrder::Little, 1, 16, 1, 2, 1, 2,
     {0x00, 0x10, 0x00, 0x10}, {16, 16, 0, 0}, 8, 1, {0, 0, 0, 0}},
    {"8-bit RGBA drops alpha, keeps differences and Predictor 2", ByteOrder::Little, 2, 8, 4, 2, 1, 2,
     {10, 20, 30, 255, 1, 2, 3, 9}, {30, 20, 10, 3, 2, 1, 0, 0}, 24, 2, {}},
    {"CMYK with alpha: the inks as stored", ByteOrder::Big, 5, 8, 5, 1, 1, 1, {1, 2, 3, 4, 5}, {1, 2, 3, 4}, 32, 1,
     {}},
};

void PrintTo(const WorkedCase& c, std::ostream* out) { *out << c.Name; }

class SampleStageRows : public ::testing::TestWithParam<WorkedCase> {};

TEST_P(SampleStageRows, DeliverTheWorkedRow) {
    const WorkedCase& c = GetParam();
    TiffBuilder b(c.Order);
    b.Tag(TagImageWidth, TypeShort, {c.Width}).Tag(TagImageLength, TypeShort, {1});
    b.Tag(TagCompression, TypeShort, {c.Compression});
    b.Tag(TagBitsPerSample, TypeShort, std::vector<uint32_t>(c.Samples, c.Bits));
    b.Tag(TagPhotometric, TypeShort, {c.Photometric});
    b.Tag(TagSamplesPerPixel, TypeShort, {c.Samples});
    if (c.Predictor != PredictorNone) b.Tag(TagPredictor, TypeShort, {c.Predictor});
    const std::string path = b.Strips({c.Row}).Write(TempPath("worked-row.tif"));
    ReadOutcome r = ReadTiff(path);
    ASSERT_EQ(StatusOk, r.Status);
    EXPECT_EQ(c.Bitmap, r.BitCount());
    EXPECT_EQ(c.Want, r.Bits);
    EXPECT_EQ(c.DeliveredPredictor, r.Extra.Predictor);
    ASSERT_GE(r.Header.size(), 40 + c.TableStart.size());
    EXPECT_EQ(c.TableStart, std::vector<uint8_t>(r.Header.begin() + 40, r.Header.begin() + 40 + c.TableStart.size()));
}

INSTANTIATE_TEST_SUITE_P(Worked, SampleStageRows, ::testing::ValuesIn(Cases));

}  // namespace
