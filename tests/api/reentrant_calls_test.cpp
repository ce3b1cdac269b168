// Calls made from inside the progress callback: a read or store there is
// refused with StatusWrongSequence and touches nothing (no buffer, no file,
// no open band read or multi-part image, not the running call's status or
// callback); SetTIFFWindow there is stored for later reads and leaves the
// running read alone. The outer call's statuses, bytes and fractions are
// those of the same call with a callback that does nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "api_binding.h"
#include "read_call.h"
#include "store_bitmap.h"
#include "temp_dir.h"

namespace {

// Runs five kinds of outer read and store with a progress callback that calls back into the
// library, and compares each run with one whose callback just records. RunOuter starts the outer
// call with MeddlingProgress, which notes the fraction and makes the inner call chosen by
// CurrentInner. The callback has no context argument, so choice and findings pass through globals
// that are reset before a run. InnerRead and InnerStore record the status and look for side
// effects; the test then compares the outcomes and reads back the stored window.
enum class Inner { Nothing, Query, ReadWhole, NextBand, CloseRead, Store, CloseStore, SetWindow };

struct Files {
    StoreBitmap Read;    // read by the outer reads (and the window reads)
    StoreBitmap Other;   // what the inner calls ask for
    std::string ReadPath, OtherPath, InnerStorePath, OuterStorePath;
};

// Built on first use, since filling it stores two files. That first use must come outside a
// callback, where the stores would be refused, so the test calls it before anything else.
const Files& TestFiles() {
    static Files f = [] {
        // The two bitmaps differ in depth and size, so data taken from the wrong file would show
        // in the outer call's bytes.
        Files m{MakeStoreBitmap(8, 40, 21, 7, true), MakeStoreBitmap(24, 13, 9, 8, true),
                TempPath("reentrant-read.tif"), TempPath("reentrant-other.tif"),
                TempPath("reentrant-inner-store.tif"), TempPath("reentrant-outer-store.tif")};
        TIFFExtraInfo extra{};
        Api().Store(m.ReadPath.c_str(), 1, extra, m.Read.Header.data(), m.Read.Bits.data(), nullptr);
        Api().Store(m.OtherPath.c_str(), 0, extra, m.Other.Header.data(), m.Other.Bits.data(), nullptr);
        return m;
    }();
    return f;
}

// First column, first row, last column, last row. Both windows lie within the 40 x 21 read image
// and differ in size, 29 x 13 against 5 x 21, so the pixels tell which one is stored.
constexpr uint32_t OuterWindow[4] = {2, 3, 30, 15};
constexpr uint32_t InnerWindow[4] = {5, 0, 9, 20};

Inner CurrentInner = Inner::Nothing;
std::vector<float> Fractions;
// One entry per inner read or store; an inner SetWindow adds none.
std::vector<uint32_t> InnerStatuses;
int InnerDisturbed;  // inner calls that wrote a buffer or made a file
int StrayCalls;      // calls of a callback given only to an inner call

uint8_t VORTIFF_CALL StrayProgress(float) {
    StrayCalls++;
    return 1;
}

// Without a header the call is a close request, with one an ordinary read. Size, extra, header and
// bits go in with known fillings, so a change to one of them is counted.
void InnerRead(uint32_t mode, bool withHeader) {
    int32_t size = -77;
    TIFFExtraInfo extra;
    std::memset(&extra, 0xAB, sizeof extra);
    std::vector<uint8_t> header(1064, 0xCD), bits(4096, 0xCD);
    InnerStatuses.push_back(Api().Read(TestFiles().OtherPath.c_str(), mode, 1, &size, &extra,
                                       withHeader ? header.data() : nullptr, bits.data(), StrayProgress));
    TIFFExtraInfo untouched;
    std::memset(&untouched, 0xAB, sizeof untouched);
    if (size != -77 || std::memcmp(&extra, &untouched, sizeof extra) != 0 ||
        header != std::vector<uint8_t>(1064, 0xCD) || bits != std::vector<uint8_t>(4096, 0xCD)) {
        InnerDisturbed++;
    }
}

void InnerStore(bool withHeader) {
    const StoreBitmap& b = TestFiles().Other;
    TIFFExtraInfo extra{};
    InnerStatuses.push_back(Api().Store(TestFiles().InnerStorePath.c_str(), 1, extra,
                                        withHeader ? b.Header.data() : nullptr, b.Bits.data(), StrayProgress));
    // The outer calls use other paths, so this file can exist only if an inner store made it.
    if (FileExists(TestFiles().InnerStorePath)) InnerDisturbed++;
}

uint8_t VORTIFF_CALL MeddlingProgress(float fraction) {
    // Each report adds one fraction and, for a read or store, one status. The test relies on this
    // to know how many refusals to expect.
    Fractions.push_back(fraction);
    switch (CurrentInner) {
        case Inner::Nothing: break;
        case Inner::Query: InnerRead(ModeQuery, true); break;
        case Inner::ReadWhole: InnerRead(ModeTopDown, true); break;
        case Inner::NextBand: InnerRead(ModeNextBand, true); break;
        case Inner::CloseRead: InnerRead(ModeTopDown, false); break;
        case Inner::Store: InnerStore(true); break;
        case Inner::CloseStore: InnerStore(false); break;
        case Inner::SetWindow: Api().SetWindow(InnerWindow[0], InnerWindow[1], InnerWindow[2], InnerWindow[3]); break;
    }
    // Nonzero lets the outer call go on; 0 would cancel it.
    return 1;
}

enum class Outer { Whole, Bands, Window, Store, StoreInParts };

struct Outcome {
    std::vector<uint32_t> Statuses;
    std::vector<uint8_t> Bytes;
    std::vector<float> Fractions;
};

// Called once per band, so Bytes holds header and bits of the bands in the order they came.
void Keep(Outcome& out, const ReadOutcome& read) {
    out.Statuses.push_back(read.Status);
    out.Bytes.insert(out.Bytes.end(), read.Header.begin(), read.Header.end());
    out.Bytes.insert(out.Bytes.end(), read.Bits.begin(), read.Bits.end());
}

// Mode 1 stores the whole image compressed, 100 stores an uncompressed part with more to follow,
// and 0 stores the last part.
uint32_t StoreRows(uint32_t mode, int32_t first, int32_t count) {
    const StoreBitmap part = BitmapRows(TestFiles().Read, first, count);
    TIFFExtraInfo extra{};
    return Api().Store(TestFiles().OuterStorePath.c_str(), mode, extra, part.Header.data(), part.Bits.data(),
                       MeddlingProgress);
}

Outcome RunOuter(Outer what) {
    const Files& f = TestFiles();
    Outcome out;
    // Fractions is global and would otherwise carry on from the previous run.
    Fractions.clear();
    switch (what) {
        case Outer::Whole: Keep(out, ReadTiff(f.ReadPath, ModeTopDown, 1, QueriedSize, MeddlingProgress)); break;
        case Outer::Bands: {
            // Six rows at a time turn the 21 rows into bands of 6, 6, 6 and 3, so callbacks also
            // run inside ReadNextBand.
            const int32_t band = 6 * f.Read.Stride();
            ReadOutcome read = ReadTiff(f.ReadPath, ModeBottomUp, 1, band, MeddlingProgress);
            Keep(out, read);
            while (read.Status == StatusMoreToCome) Keep(out, read = ReadNextBand(band, MeddlingProgress));
            break;
        }
        // Reads whatever window is stored, so the caller must set OuterWindow first.
        case Outer::Window: Keep(out, ReadTiff(f.ReadPath, ModeWindow, 1, QueriedSize, MeddlingProgress)); break;
        case Outer::Store:
            out.Statuses.push_back(StoreRows(1, 0, f.Read.Height));
            out.Bytes = ReadWholeFile(f.OuterStorePath);
            break;
        case Outer::StoreInParts:
            // Eight rows, then the remaining 13, so callbacks also run while a multi-part image is
            // open.
            out.Statuses.push_back(StoreRows(100, 0, 8));
            out.Statuses.push_back(StoreRows(0, 8, f.Read.Height - 8));
            out.Bytes = ReadWholeFile(f.OuterStorePath);
            break;
    }
    out.Fractions = Fractions;
    return out;
}

// The window read that follows an outer call: it shows which window is stored.
std::vector<uint8_t> WindowBits() { return ReadTiff(TestFiles().ReadPath, ModeWindow).Bits; }

}  // namespace

TEST(ReentrantCalls, CallsFromInsideTheCallbackLeaveTheRunningCallAlone) {
    const Files& f = TestFiles();
    // Reference pixels for both windows are read up front, before an inner call can disturb
    // anything.
    Api().SetWindow(InnerWindow[0], InnerWindow[1], InnerWindow[2], InnerWindow[3]);
    const std::vector<uint8_t> innerWindowBits = WindowBits();
    const std::vector<uint8_t> outerWindowBits = [] {
        Api().SetWindow(OuterWindow[0], OuterWindow[1], OuterWindow[2], OuterWindow[3]);
        return WindowBits();
    }();

    const Outer outers[] = {Outer::Whole, Outer::Bands, Outer::Window, Outer::Store, Outer::StoreInParts};
    const Inner inners[] = {Inner::Query, Inner::ReadWhole, Inner::NextBand, Inner::CloseRead,
                            Inner::Store, Inner::CloseStore, Inner::SetWindow};
    for (Outer outer : outers) {
        Api().SetWindow(OuterWindow[0], OuterWindow[1], OuterWindow[2], OuterWindow[3]);
        CurrentInner = Inner::Nothing;
        const Outcome alone = RunOuter(outer);
        // Without a progress report no inner call would be made, and the comparisons below would
        // prove nothing.
        ASSERT_FALSE(alone.Fractions.empty());
        for (Inner inner : inners) {
            const std::string name = "outer " + std::to_string(static_cast<int>(outer)) + ", inner " +
                                     std::to_string(static_cast<int>(inner));
            // An inner SetWindow from an earlier pass leaves InnerWindow stored, so the outer
            // window is set anew.
            Api().SetWindow(OuterWindow[0], OuterWindow[1], OuterWindow[2], OuterWindow[3]);
            InnerStatuses.clear();
            InnerDisturbed = 0;
            StrayCalls = 0;
            CurrentInner = inner;
            const Outcome meddled = RunOuter(outer);
            CurrentInner = Inner::Nothing;

            EXPECT_EQ(alone.Statuses, meddled.Statuses) << name;
            EXPECT_TRUE(alone.Bytes == meddled.Bytes) << name;
            EXPECT_EQ(alone.Fractions, meddled.Fractions) << name;
            if (inner != Inner::SetWindow) {
                // Each reported fraction made one inner call, so there must be exactly as many
                // refusals as fractions.
                EXPECT_EQ(std::vector<uint32_t>(meddled.Fractions.size(), StatusWrongSequence), InnerStatuses) << name;
            }
            EXPECT_EQ(0, InnerDisturbed) << name;
            EXPECT_EQ(0, StrayCalls) << name;
            // The window set inside is the one stored afterwards.
            EXPECT_TRUE((inner == Inner::SetWindow ? innerWindowBits : outerWindowBits) == WindowBits()) << name;
        }
    }
    // Nothing was left open by any of it.
    EXPECT_EQ(StatusWrongSequence, ReadNextBand(f.Read.Stride()).Status);
}
