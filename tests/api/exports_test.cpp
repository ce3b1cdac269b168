// The boundary itself: the three exports found by name and by ordinal, the
// stdcall convention in both directions (our calls into the library, the
// library's calls into the host's progress callback).
#include <gtest/gtest.h>

#include <vector>

#include "api_binding.h"
#include "read_call.h"
#include "stack_check.h"
#include "temp_dir.h"
#include "tiff_builder.h"

namespace {

#ifdef VORTIFF_STACK_CHECK
uint32_t __cdecl CdeclSum(uint32_t a, uint32_t b, uint32_t c) { return a + b + c; }
uint32_t __stdcall StdcallSum(uint32_t a, uint32_t b, uint32_t c) { return a + b + c; }
#endif

std::vector<float> Fractions;

uint8_t VORTIFF_CALL RecordFraction(float fraction) {
    Fractions.push_back(fraction);
    return 1;
}

std::string RgbTiff(const std::string& name, uint32_t rows) {
    SimpleImage image;
    image.Width = 3;
    image.Length = rows;
    image.Photometric = 2;
    image.Bits = {8, 8, 8};
    std::vector<uint8_t> strip(image.Width * 3 * rows);
    for (size_t i = 0; i < strip.size(); ++i) strip[i] = static_cast<uint8_t>(i * 7);
    return SimpleTiff(image, strip).Write(TempPath(name));
}

}  // namespace

TEST(Exports, OrdinalsOneToThreeAreReadStoreSetWindow) {
#ifndef _WIN32
    GTEST_SKIP() << "ordinals exist only in the Windows export table";
#else
    for (const ApiExport& e : ApiExports()) {
        SCOPED_TRACE(e.Name);
        ASSERT_NE(nullptr, e.ByOrdinal) << "no export at ordinal " << e.Ordinal;
        EXPECT_EQ(e.ByName, e.ByOrdinal) << "ordinal " << e.Ordinal << " is another function";
    }
#endif
}

// The checker itself must see a convention mismatch, or the balance checks
// below would pass whatever the library does.
TEST(StackCheck, ThunkReportsCdeclCalleeAsUnbalanced) {
#ifndef VORTIFF_STACK_CHECK
    GTEST_SKIP() << "stdcall and cdecl differ only on 32-bit x86 Windows";
#else
    const uint32_t slots[3] = {1, 20, 300};
    int32_t delta = 99;
    EXPECT_EQ(321u, VortiffCallChecked(reinterpret_cast<const void*>(StdcallSum), slots, 3, &delta));
    EXPECT_EQ(0, delta);
    EXPECT_EQ(321u, VortiffCallChecked(reinterpret_cast<const void*>(CdeclSum), slots, 3, &delta));
    EXPECT_EQ(-12, delta);
#endif
}

TEST(StackCheck, EveryExportRemovesExactlyItsArguments) {
    const uint32_t before = ApiStackImbalances();
    Api().SetWindow(1, 2, 3, 4);
    TIFFExtraInfo extra{};
    EXPECT_EQ(0u, Api().Store("unused.tif", 0, extra, nullptr, nullptr, RecordFraction));
    EXPECT_EQ(0u, Api().Read("unused.tif", ModeTopDown, 1, nullptr, &extra, nullptr, nullptr, RecordFraction));
    ReadOutcome query = QueryTiff(RgbTiff("balance.tif", 2));
    EXPECT_EQ(0u, query.Status);
    EXPECT_EQ(before, ApiStackImbalances());
}

// A stdcall callback that the library called with another convention, or
// with the fraction in the wrong form, would see garbage here or unbalance
// the read.
TEST(ProgressCallback, StdcallCallbackSeesEachRowShareThenOne) {
    for (uint32_t rows : {1u, 4u, 7u}) {
        SCOPED_TRACE(rows);
        std::string path = RgbTiff("progress-" + std::to_string(rows) + ".tif", rows);
        const uint32_t before = ApiStackImbalances();
        Fractions.clear();
        ReadOutcome read = ReadTiff(path, ModeTopDown, 1, QueriedSize, RecordFraction);
        ASSERT_EQ(0u, read.Status);
        std::vector<float> expected;
        for (uint32_t done = 0; done < rows; ++done) expected.push_back(static_cast<float>(double(done) / rows));
        expected.push_back(1.0f);
        ASSERT_EQ(expected.size(), Fractions.size());
        for (size_t i = 0; i < expected.size(); ++i) EXPECT_FLOAT_EQ(expected[i], Fractions[i]) << "call " << i;
        EXPECT_EQ(before, ApiStackImbalances());
    }
}
