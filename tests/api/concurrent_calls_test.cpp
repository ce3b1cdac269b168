// Several threads calling the library at once: every call must behave as if
// the calls had come one after another, so each thread's results equal those
// of the same calls made alone, and each call reports progress only to the
// callback it was given. The state the protocol keeps across calls (a band
// read, a multi-part image, the window) is module-wide, so the scenarios give
// an open band read and an open multi-part image to one thread each, and
// every thread that sets the window sets the same one.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "api_binding.h"
#include "float_modes.h"
#include "read_call.h"
#include "store_bitmap.h"
#include "temp_dir.h"

namespace {

constexpr int Slots = 6;
thread_local int CurrentSlot = -1;
std::vector<float> Seen[Slots];
std::atomic<int> ForeignCalls{0};

// One callback per thread: a call made with another thread's callback shows
// up as a call on the wrong thread.
template <int Slot>
uint8_t VORTIFF_CALL SlotProgress(float fraction) {
    if (CurrentSlot != Slot) {
        ForeignCalls++;
    } else {
        Seen[Slot].push_back(fraction);
    }
    return 1;
}
const ProgressCallback SlotCallbacks[Slots] = {SlotProgress<0>, SlotProgress<1>, SlotProgress<2>,
                                               SlotProgress<3>, SlotProgress<4>, SlotProgress<5>};

enum class Kind { Query, Whole, Window, Bands, Store, StoreInParts, SetWindowOnly };

struct Job {
    Kind What;
    int Source;          // index into Sources
    uint32_t Mode;       // read mode, or store compression (0 or 1)
    int32_t Reduction;   // reads only
};

// Every job's window: inside every source image, so that no read clips it.
constexpr uint32_t Window[4] = {3, 2, 17, 19};

struct Source {
    StoreBitmap Bitmap;
    std::string Path;
};

std::vector<Source>& Sources() {
    static std::vector<Source> sources = [] {
        struct Made { uint16_t Bits; int32_t Width, Height; uint32_t Compression; };
        const Made made[] = {{8, 61, 47, 1}, {24, 45, 33, 0}, {1, 83, 40, 1}, {32, 20, 25, 0}, {4, 37, 30, 1}};
        std::vector<Source> out;
        for (const Made& m : made) {
            Source s{MakeStoreBitmap(m.Bits, m.Width, m.Height, 100 + static_cast<uint32_t>(out.size()), true),
                     TempPath("concurrent-source-" + std::to_string(out.size()) + ".tif")};
            TIFFExtraInfo extra{};
            Api().Store(s.Path.c_str(), m.Compression, extra, s.Bitmap.Header.data(), s.Bitmap.Bits.data(), nullptr);
            out.push_back(s);
        }
        return out;
    }();
    return sources;
}

// What a job's calls gave: their statuses, every byte they delivered or
// wrote, and every fraction the callback saw.
struct Outcome {
    std::vector<uint32_t> Statuses;
    std::vector<uint8_t> Bytes;
    std::vector<float> Fractions;
    bool operator==(const Outcome& o) const {
        // Bit for bit: a fraction computed under the caller's rounding differs in its last bit.
        return Statuses == o.Statuses && Bytes == o.Bytes && Fractions.size() == o.Fractions.size() &&
               (Fractions.empty() ||
                std::memcmp(Fractions.data(), o.Fractions.data(), Fractions.size() * sizeof(float)) == 0);
    }
};

void Append(std::vector<uint8_t>& to, const std::vector<uint8_t>& bytes) { to.insert(to.end(), bytes.begin(), bytes.end()); }

void Keep(Outcome& out, const ReadOutcome& read) {
    out.Statuses.push_back(read.Status);
    Append(out.Bytes, read.Header);
    Append(out.Bytes, read.Bits);
    const uint8_t* extra = reinterpret_cast<const uint8_t*>(&read.Extra);
    out.Bytes.insert(out.Bytes.end(), extra, extra + sizeof read.Extra);
}

uint32_t StoreOne(const std::string& path, uint32_t mode, const StoreBitmap& b, ProgressCallback progress) {
    TIFFExtraInfo extra{};
    return Api().Store(path.c_str(), mode, extra, b.Header.data(), b.Bits.data(), progress);
}

void ReadBands(Outcome& out, const Job& job, ProgressCallback progress) {
    const Source& s = Sources()[job.Source];
    const int32_t band = 7 * s.Bitmap.Stride();
    ReadOutcome read = ReadTiff(s.Path, job.Mode, 1, band, progress);
    Keep(out, read);
    while (read.Status == StatusMoreToCome) {
        read = ReadNextBand(band, progress);
        Keep(out, read);
    }
}

void StoreInParts(Outcome& out, const Job& job, const std::string& path, ProgressCallback progress) {
    const StoreBitmap& b = Sources()[job.Source].Bitmap;
    const int32_t cut[] = {0, b.Height / 3, b.Height / 2, b.Height};
    for (int k = 0; k < 3; k++) {
        uint32_t mode = job.Mode + (k < 2 ? 100 : 0);
        out.Statuses.push_back(StoreOne(path, mode, BitmapRows(b, cut[k], cut[k + 1] - cut[k]), progress));
    }
    Append(out.Bytes, ReadWholeFile(path));
}

Outcome RunJob(const Job& job, int slot) {
    Outcome out;
    ProgressCallback progress = SlotCallbacks[slot];
    const Source& s = Sources()[job.Source];
    const std::string ownPath = TempPath("concurrent-store-" + std::to_string(slot) + ".tif");
    Seen[slot].clear();
    switch (job.What) {
        case Kind::Query: Keep(out, QueryTiff(s.Path, job.Reduction)); break;
        case Kind::Whole: Keep(out, ReadTiff(s.Path, job.Mode, job.Reduction, QueriedSize, progress)); break;
        case Kind::Window:
            Api().SetWindow(Window[0], Window[1], Window[2], Window[3]);
            Keep(out, ReadTiff(s.Path, ModeWindow, 1, QueriedSize, progress));
            break;
        case Kind::Bands: ReadBands(out, job, progress); break;
        case Kind::Store:
            out.Statuses.push_back(StoreOne(ownPath, job.Mode, s.Bitmap, progress));
            Append(out.Bytes, ReadWholeFile(ownPath));
            break;
        case Kind::StoreInParts: StoreInParts(out, job, ownPath, progress); break;
        case Kind::SetWindowOnly: Api().SetWindow(Window[0], Window[1], Window[2], Window[3]); break;
    }
    out.Fractions = Seen[slot];
    return out;
}

struct Scenario {
    const char* Name;
    std::vector<std::vector<Job>> Threads;
    int Rounds;
};

// Each thread runs its jobs Rounds times over. Odd threads run with
// truncating float modes of their own, which must neither change a result
// nor be lost by a call.
void RunScenario(const Scenario& scenario) {
    const size_t threads = scenario.Threads.size();
    ASSERT_LE(threads, static_cast<size_t>(Slots));
    Sources();
    std::vector<std::vector<Outcome>> expected(threads);
    for (size_t t = 0; t < threads; t++) {
        CurrentSlot = static_cast<int>(t);
        for (const Job& job : scenario.Threads[t]) expected[t].push_back(RunJob(job, static_cast<int>(t)));
    }
    CurrentSlot = -1;
    ForeignCalls = 0;

    std::vector<int> mismatches(threads, 0), modesLost(threads, 0);
    std::vector<std::thread> running;
    for (size_t t = 0; t < threads; t++) {
        running.emplace_back([&, t] {
            CurrentSlot = static_cast<int>(t);
            const FloatModes modes = t % 2 == 1 ? TruncatingModes : DefaultFloatModes;
            LoadFloatModes(modes);
            for (int round = 0; round < scenario.Rounds; round++) {
                for (size_t j = 0; j < scenario.Threads[t].size(); j++) {
                    if (!(RunJob(scenario.Threads[t][j], static_cast<int>(t)) == expected[t][j])) mismatches[t]++;
                    if (CurrentFloatModes() != modes) modesLost[t]++;
                }
            }
            LoadFloatModes(DefaultFloatModes);
        });
    }
    for (std::thread& t : running) t.join();
    for (size_t t = 0; t < threads; t++) {
        EXPECT_EQ(0, mismatches[t]) << scenario.Name << ": thread " << t << " got results that differ from its calls made alone";
        EXPECT_EQ(0, modesLost[t]) << scenario.Name << ": thread " << t << " lost its float modes";
    }
    EXPECT_EQ(0, ForeignCalls.load()) << scenario.Name << ": a callback was called by another thread's call";
}

}  // namespace

TEST(ConcurrentCalls, CallsOnDifferentFilesGiveTheirResultsAlone) {
    const Job q0{Kind::Query, 0, 0, 1}, q3{Kind::Query, 3, 0, 2};
    const Scenario scenarios[] = {
        {"reads, windows and single stores on every thread",
         {{{Kind::Whole, 0, ModeTopDown, 1}, {Kind::Store, 1, 1, 1}, {Kind::Window, 2, 0, 1}, q3},
          {{Kind::Whole, 1, ModeBottomUp, 3}, {Kind::Window, 0, 0, 1}, {Kind::Store, 4, 0, 1}, q0},
          {{Kind::Store, 0, 1, 1}, {Kind::Whole, 2, ModeTopDown, 2}, {Kind::Whole, 4, ModeBottomUp, 1}},
          {{Kind::Window, 3, 0, 1}, {Kind::Store, 3, 1, 1}, {Kind::Whole, 3, ModeTopDown, 1}},
          {{Kind::SetWindowOnly, 0, 0, 1}, {Kind::Whole, 4, ModeTopDown, 5}, {Kind::Store, 2, 0, 1}}},
         25},
        {"a band read and a multi-part store open beside windows being set",
         {{{Kind::Bands, 0, ModeBottomUp, 1}, {Kind::Bands, 1, ModeTopDown, 1}, {Kind::Window, 4, 0, 1},
           {Kind::Bands, 2, ModeTopDown, 1}},
          {{Kind::StoreInParts, 0, 1, 1}, {Kind::StoreInParts, 1, 0, 1}, {Kind::StoreInParts, 3, 1, 1}},
          {{Kind::SetWindowOnly, 0, 0, 1}},
          {{Kind::SetWindowOnly, 0, 0, 1}}},
         25},
    };
    for (const Scenario& s : scenarios) RunScenario(s);
}
