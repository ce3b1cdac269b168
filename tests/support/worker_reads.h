// For tests that hold a read with worker threads against the serial read:
// a script of calls (a mode, reduction, band height or window), every
// call's status, header, bits (buffers prefilled, so bytes left alone
// compare too) and progress, and the worker threads alive after each call.
// Header-only, for the unit tests, which link the hooked core.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bitmap_stride.h"
#include "platform/faults.h"
#include "read/strip_workers.h"
#include "read_call.h"
#include "vortiff.h"

namespace {

// Everything one read (its first call and the bands after it) gave.
struct Transcript {
    std::vector<uint32_t> Statuses;
    std::vector<uint8_t> Headers;
    std::vector<uint8_t> Bits;
    std::vector<float> Progress;
    std::vector<int32_t> Threads;  // worker threads alive after each call
    int32_t MostThreads = 0;       // seen alive from the progress callback
};

struct ReadScript {
    const char* Name;
    uint32_t Mode;
    int32_t Reduction;
    int32_t BufferRows;  // 0: the whole image
    uint32_t Window[4];
};

const ReadScript Scripts[] = {
    {"whole top down", ModeTopDown, 1, 0, {0, 0, 0, 0}},
    {"whole bottom up", ModeBottomUp, 1, 0, {0, 0, 0, 0}},
    {"bands top down, 3 rows", ModeTopDown, 1, 3, {0, 0, 0, 0}},
    {"bands bottom up, 3 rows", ModeBottomUp, 1, 3, {0, 0, 0, 0}},
    {"bands bottom up, 8 rows", ModeBottomUp, 1, 8, {0, 0, 0, 0}},
    {"reduction 2", ModeTopDown, 2, 0, {0, 0, 0, 0}},
    {"reduction 3", ModeTopDown, 3, 0, {0, 0, 0, 0}},
    {"reduction 7", ModeTopDown, 7, 0, {0, 0, 0, 0}},
    {"window inside strips", ModeWindow, 1, 0, {3, 5, 40, 27}},
    {"window of one row", ModeWindow, 1, 0, {0, 9, 1000, 9}},
    {"window to the end", ModeWindow, 1, 0, {1, 13, 1000, 1000}},
};

// The host's progress callback: records each fraction and stops at call StopAt.
Transcript* Recording;
uint32_t ProgressCalls;
uint32_t StopAt;

uint8_t VORTIFF_CALL Record(float fraction) {
    Recording->Progress.push_back(fraction);
    Recording->MostThreads = std::max(Recording->MostThreads, LiveThreadCount());
    return ++ProgressCalls == StopAt ? 0 : 1;
}

Transcript ReadAs(const std::string& path, const ReadScript& s, int8_t workers, uint32_t stopAt = 0) {
    Transcript t;
    Recording = &t;
    ProgressCalls = 0;
    StopAt = stopAt;
    StripWorkersSwitch = workers;
    const ReadOutcome query = QueryTiff(path, s.Reduction);
    const int32_t stride = query.Status == 0 ? RowStride(query.BitCount(), query.Width()) : 0;
    int32_t size = s.BufferRows > 0 ? stride * s.BufferRows : std::max<int32_t>(query.BufferSize, 1 << 16);
    for (int call = 0; call < 1000; call++) {
        const ReadOutcome o = call > 0              ? BufferedRead("", ModeNextBand, s.Reduction, size, 256, Record)
                              : s.Mode == ModeWindow ? WindowRead(path, s.Window, size, 256, Record)
                                                     : BufferedRead(path, s.Mode, s.Reduction, size, 256, Record);
        t.Statuses.push_back(o.Status);
        t.Headers.insert(t.Headers.end(), o.Header.begin(), o.Header.end());
        t.Bits.insert(t.Bits.end(), o.Bits.begin(), o.Bits.end());
        t.Threads.push_back(LiveThreadCount());
        if (o.Status != StatusMoreToCome) break;
    }
    CloseReadSide();
    StripWorkersSwitch = 0;
    return t;
}

void ExpectSameReads(const std::string& what, const Transcript& serial, const Transcript& workers) {
    EXPECT_EQ(serial.Statuses, workers.Statuses) << what;
    EXPECT_TRUE(serial.Headers == workers.Headers) << what << ": headers";
    EXPECT_TRUE(serial.Bits == workers.Bits) << what << ": bits";
    EXPECT_EQ(serial.Progress, workers.Progress) << what << ": progress";
    EXPECT_TRUE(std::all_of(workers.Threads.begin(), workers.Threads.end(), [](int32_t n) { return n == 0; }))
        << what << ": a worker thread outlived its call";
}

void ExpectWorkersAgree(const std::string& name, const std::string& path) {
    for (const ReadScript& s : Scripts) {
        Transcript serial = ReadAs(path, s, -1), workers = ReadAs(path, s, 1);
        ExpectSameReads(name + ", " + s.Name, serial, workers);
        EXPECT_EQ(serial.MostThreads, 0) << name << ", " << s.Name << ": threads in a serial read";
    }
}

}  // namespace
