// A host's floating-point modes neither change what the library delivers nor
// are changed by it: with every x87 and SSE exception unmasked and rounding
// upwards (set before the calls and again inside the callback), or with
// truncating modes, reads and stores give the same statuses, bytes and
// progress fractions as under the default modes, nothing traps, the callback
// runs in the host's modes, and the host gets its modes back with no
// exception flag left raised that could trap. The files have inch resolutions and row counts
// whose fractions are inexact.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "api_binding.h"
#include "float_modes.h"
#include "read_call.h"
#include "store_bitmap.h"
#include "temp_dir.h"
#include "tiff_builder.h"

namespace {

struct Files {
    std::string Inch, Rgb;
    StoreBitmap Stored;
};

const Files& TestFiles() {
    static Files f = [] {
        Files m{TempPath("float-inch.tif"), TempPath("float-rgb.tif"), MakeStoreBitmap(24, 19, 7, 31, true)};
        SimpleImage image{5, 3, 2, {8, 8, 8}, 1};
        std::vector<uint8_t> strip(45);
        for (size_t i = 0; i < strip.size(); i++) strip[i] = static_cast<uint8_t>(i * 17);
        SimpleTiff(image, strip)
            .Tag(TagXResolution, TypeRational, {300, 1})
            .Tag(TagYResolution, TypeRational, {299, 3})
            .Tag(TagResolutionUnit, TypeShort, {ResolutionInch})
            .Write(m.Inch);
        TIFFExtraInfo extra{};
        Api().Store(m.Rgb.c_str(), 1, extra, m.Stored.Header.data(), m.Stored.Bits.data(), nullptr);
        return m;
    }();
    return f;
}

FloatModes CallbackModes;
constexpr int MaxSeen = 64;
float SeenFractions[MaxSeen];
FloatModes SeenModes[MaxSeen];
uint32_t SeenFlags[MaxSeen];
int SeenCount;

// What a host that insists on its own modes does: note what it was called
// with, then set its modes again.
uint8_t VORTIFF_CALL HostProgress(float fraction) {
    if (SeenCount < MaxSeen) {
        SeenFractions[SeenCount] = fraction;
        SeenModes[SeenCount] = CurrentFloatModes();
        SeenFlags[SeenCount] = RaisedFloatFlags();
        SeenCount++;
    }
    LoadFloatModes(CallbackModes);
    return 1;
}

struct Outcome {
    std::vector<uint32_t> Statuses;
    std::vector<uint8_t> Bytes;
};

void Keep(Outcome& out, const ReadOutcome& read) {
    out.Statuses.push_back(read.Status);
    out.Bytes.insert(out.Bytes.end(), read.Header.begin(), read.Header.end());
    out.Bytes.insert(out.Bytes.end(), read.Bits.begin(), read.Bits.end());
}

uint32_t Store(const std::string& path, uint32_t mode, const StoreBitmap& b) {
    TIFFExtraInfo extra{};
    return Api().Store(path.c_str(), mode, extra, b.Header.data(), b.Bits.data(), HostProgress);
}

enum class Operation { QueryInch, ReadInch, ReadReduced, ReadWindow, StoreLzw, StoreInParts };

// Runs the operation's calls (no float work of its own between them); the
// stored file is read back afterwards by the caller.
Outcome RunOperation(Operation op, const std::string& storePath) {
    const Files& f = TestFiles();
    Outcome out;
    switch (op) {
        case Operation::QueryInch: {
            int32_t size = 0;
            TIFFExtraInfo extra{};
            std::vector<uint8_t> header(40, 0xEE);
            out.Statuses.push_back(Api().Read(f.Inch.c_str(), ModeQuery, 1, &size, &extra, header.data(), nullptr,
                                              HostProgress));
            out.Bytes = header;
            break;
        }
        case Operation::ReadInch: Keep(out, ReadTiff(f.Inch, ModeTopDown, 1, QueriedSize, HostProgress)); break;
        case Operation::ReadReduced: Keep(out, ReadTiff(f.Rgb, ModeBottomUp, 2, QueriedSize, HostProgress)); break;
        case Operation::ReadWindow:
            Api().SetWindow(1, 1, 13, 5);
            Keep(out, ReadTiff(f.Rgb, ModeWindow, 1, QueriedSize, HostProgress));
            break;
        case Operation::StoreLzw: out.Statuses.push_back(Store(storePath, 1, f.Stored)); break;
        case Operation::StoreInParts:
            out.Statuses.push_back(Store(storePath, 100, BitmapRows(f.Stored, 0, 3)));
            out.Statuses.push_back(Store(storePath, 0, BitmapRows(f.Stored, 3, 4)));
            break;
    }
    return out;
}

// The flags the host must find clear: all of them where it unmasks an x87
// exception (one left raised would trap); else the SSE ones, which the
// library restores exactly, while an x87 flag raised under masked modes may
// stay raised, as after any library routine.
uint32_t FlagsThatMustBeClear(const FloatModes& modes) {
    return (modes.ControlWord & 0x3F) == 0x3F ? 0x3F00u : 0x3F3Fu;
}

struct HostCase {
    const char* Name;
    FloatModes Host;      // set before each call
    FloatModes Callback;  // set by the callback each time it runs
};

}  // namespace

TEST(FloatModes, HostModesChangeNothingAndAreHandedBack) {
    if (!FloatModesAvailable) GTEST_SKIP() << "float modes are only set on x86";
    const HostCase cases[] = {
        {"every exception unmasked, single precision, rounding upwards", UnmaskedUpwardModes, UnmaskedUpwardModes},
        {"truncating, flushing denormals to zero", TruncatingModes, TruncatingModes},
        {"the callback changes to unmasked, rounding downwards", UnmaskedUpwardModes, UnmaskedDownwardModes},
    };
    const Operation operations[] = {Operation::QueryInch, Operation::ReadInch,   Operation::ReadReduced,
                                    Operation::ReadWindow, Operation::StoreLzw, Operation::StoreInParts};
    const std::string storePath = TempPath("float-store.tif");
    for (Operation op : operations) {
        LoadFloatModes(DefaultFloatModes);
        CallbackModes = DefaultFloatModes;
        SeenCount = 0;
        Outcome expected = RunOperation(op, storePath);
        const std::vector<float> expectedFractions(SeenFractions, SeenFractions + SeenCount);
        const std::vector<uint8_t> expectedFile = ReadWholeFile(storePath);
        ASSERT_FALSE(expectedFractions.empty());

        for (const HostCase& c : cases) {
            const std::string name = std::string(c.Name) + ", operation " + std::to_string(static_cast<int>(op));
            CallbackModes = c.Callback;
            SeenCount = 0;
            LoadFloatModes(c.Host);
            Outcome got = RunOperation(op, storePath);
            const FloatModes after = CurrentFloatModes();
            const uint32_t flagsAfter = RaisedFloatFlags();
            LoadFloatModes(DefaultFloatModes);

            EXPECT_EQ(expected.Statuses, got.Statuses) << name;
            EXPECT_TRUE(expected.Bytes == got.Bytes) << name;
            EXPECT_TRUE(expectedFile == ReadWholeFile(storePath)) << name;
            ASSERT_EQ(expectedFractions.size(), static_cast<size_t>(SeenCount)) << name;
            EXPECT_EQ(0, std::memcmp(expectedFractions.data(), SeenFractions, expectedFractions.size() * sizeof(float)))
                << name;
            for (int i = 0; i < SeenCount; i++) {
                const FloatModes want = i == 0 ? c.Host : c.Callback;
                EXPECT_EQ(want.ControlWord, SeenModes[i].ControlWord) << name << ", callback " << i;
                EXPECT_EQ(want.Mxcsr, SeenModes[i].Mxcsr) << name << ", callback " << i;
                EXPECT_EQ(0u, SeenFlags[i] & FlagsThatMustBeClear(want)) << name << ", callback " << i;
            }
            EXPECT_EQ(c.Callback.ControlWord, after.ControlWord) << name;
            EXPECT_EQ(c.Callback.Mxcsr, after.Mxcsr) << name;
            EXPECT_EQ(0u, flagsAfter & FlagsThatMustBeClear(c.Callback)) << name;
        }
    }
}
