// Reader and writer keep separate state and share only the status and the
// callback, so a band read and a multi-part store may be open at once. Random
// schedules interleave the calls of read jobs (band reads from the top and
// the bottom, windows, queries, band reads ended by a refused call or a close
// request) with those of store jobs (single and multi-part, uncompressed and
// LZW, abandoned by a close request). Every job must see exactly what it sees
// when the jobs run one at a time: results, bytes, progress and files, and
// the module must end with nothing open.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "bitmap_expect.h"
#include "bitmap_stride.h"
#include "compressed_tiff.h"
#include "lzw_stream_builder.h"
#include "packbits_encoder.h"
#include "platform/faults.h"
#include "read_call.h"
#include "store_bitmap.h"
#include "temp_dir.h"
#include "vortiff.h"

namespace {

// What one job saw: every result, the bytes of every header and pixel
// buffer, every progress fraction, and for a store job the file it left.
struct JobRecord {
    std::vector<uint32_t> Results;
    std::vector<uint8_t> Bytes;
    std::vector<float> Progress;
    bool operator==(const JobRecord& o) const {
        return Results == o.Results && Bytes == o.Bytes && Progress == o.Progress;
    }
};

JobRecord* ReadRecord = nullptr;
JobRecord* StoreRecord = nullptr;

uint8_t VORTIFF_CALL ReadProgress(float f) {
    ReadRecord->Progress.push_back(f);
    return 1;
}

uint8_t VORTIFF_CALL StoreProgress(float f) {
    StoreRecord->Progress.push_back(f);
    return 1;
}

struct InputFile {
    std::string Path;
    int32_t Width, Height, Stride, Entries;
};

enum class ReadKind { Query, Whole, TopDownBands, BottomUpBands, Window, BandsThenRefused, BandsThenClose };

// A read job: its calls are made one per step.
class ReadJob {
public:
    ReadJob(const InputFile& file, ReadKind kind, int32_t bandRows, uint16_t window[4])
        : file_(file), kind_(kind), bandRows_(bandRows) {
        for (int i = 0; i < 4; i++) window_[i] = window[i];
    }

    bool Done() const { return done_; }

    void Step(JobRecord& record) {
        ReadRecord = &record;
        step_++;
        switch (kind_) {
            case ReadKind::Query: return Finish(Call(record, ModeQuery, 0));
            case ReadKind::Whole: return Finish(Call(record, ModeTopDown, file_.Stride * file_.Height));
            case ReadKind::Window:
                // The window is set in a step of its own: calls between must not touch it.
                if (step_ == 1) return SetTIFFWindow(window_[0], window_[1], window_[2], window_[3]);
                return Finish(Call(record, ModeWindow, file_.Stride * file_.Height));
            default: return BandStep(record);
        }
    }

private:
    void BandStep(JobRecord& record) {
        int32_t size = bandRows_ * file_.Stride;
        bool bottomUp = kind_ == ReadKind::BottomUpBands;
        if (step_ == 1) return Finish(Call(record, bottomUp ? ModeBottomUp : ModeTopDown, size));
        if (step_ == 3 && kind_ == ReadKind::BandsThenRefused) return Finish(Call(record, ModeTopDown, size), true);
        if (step_ == 3 && kind_ == ReadKind::BandsThenClose) {
            record.Results.push_back(CloseReadSide(ReadProgress));
            done_ = true;
            return;
        }
        Finish(Call(record, ModeNextBand, size));
    }

    void Finish(uint32_t result, bool last = false) { done_ = last || result != StatusMoreToCome; }

    uint32_t Call(JobRecord& record, uint32_t mode, int32_t size) {
        const uint32_t entries = mode == ModeQuery ? 0 : static_cast<uint32_t>(file_.Entries);
        const ReadOutcome o = BufferedRead(file_.Path, mode, 1, size, entries, ReadProgress);
        record.Results.push_back(o.Status);
        record.Bytes.insert(record.Bytes.end(), o.Header.begin(), o.Header.end());
        record.Bytes.insert(record.Bytes.end(), o.Bits.begin(), o.Bits.end());
        const uint8_t* e = reinterpret_cast<const uint8_t*>(&o.Extra);
        record.Bytes.insert(record.Bytes.end(), e, e + sizeof o.Extra);
        return o.Status;
    }

    InputFile file_;
    ReadKind kind_;
    int32_t bandRows_;
    uint16_t window_[4];
    int step_ = 0;
    bool done_ = false;
};

// A store job: one part per step; a job that abandons its image sends a
// close request in place of its last part.
class StoreJob {
public:
    StoreJob(StoreBitmap bitmap, std::vector<int32_t> parts, bool lzw, bool abandon, std::string path)
        : bitmap_(std::move(bitmap)), parts_(std::move(parts)), lzw_(lzw), abandon_(abandon), path_(std::move(path)) {}

    bool Done() const { return next_ == parts_.size(); }

    void Step(JobRecord& record) {
        StoreRecord = &record;
        bool last = next_ + 1 == parts_.size();
        if (next_ == 0) std::remove(path_.c_str());
        if (last && abandon_) {
            record.Results.push_back(StoreTIFF(nullptr, 0, TIFFExtraInfo{}, nullptr, nullptr, StoreProgress));
        } else {
            StoreBitmap part = BitmapRows(bitmap_, first_, parts_[next_]);
            uint32_t mode = (lzw_ ? 1 : 0) + (last ? 0 : 100);
            record.Results.push_back(
                StoreTIFF(path_.c_str(), mode, TIFFExtraInfo{}, part.Header.data(), part.Bits.data(), StoreProgress));
            first_ += parts_[next_];
        }
        next_++;
        if (Done()) {
            std::vector<uint8_t> file = FileExists(path_) ? ReadWholeFile(path_) : std::vector<uint8_t>{};
            record.Bytes.insert(record.Bytes.end(), file.begin(), file.end());
            record.Results.push_back(FileExists(path_) ? 1 : 0);
        }
    }

private:
    StoreBitmap bitmap_;
    std::vector<int32_t> parts_;
    bool lzw_, abandon_;
    std::string path_;
    size_t next_ = 0;
    int32_t first_ = 0;
};

InputFile Prepare(const std::string& name, const std::vector<uint8_t>& bytes, int32_t width, int32_t height,
                  int32_t bits) {
    InputFile f{TempPath(name), width, height, static_cast<int32_t>(BitmapRowStride(static_cast<uint64_t>(bits), static_cast<uint64_t>(width))),
                bits <= 8 ? 1 << bits : 0};
    WriteWholeFile(f.Path, bytes);
    return f;
}

std::vector<InputFile> InputFiles() {
    std::vector<InputFile> files;
    TestImage lzw;
    lzw.Width = 23;
    lzw.Length = 17;
    lzw.PixelBits = 24;
    lzw.RowsPerStrip = 4;
    auto strips = StripsOfRows(lzw, RandomRows(lzw));
    for (auto& s : strips) s = LzwEncode(s);
    files.push_back(Prepare("interleave-lzw.tif", CompressedTiff(lzw, CompressionLzw, strips).Build(), 23, 17, 24));
    TestImage packed = lzw;
    packed.PixelBits = 4;
    packed.RowsPerStrip = 3;
    packed.Order = ByteOrder::Big;
    strips = StripsOfRows(packed, RandomRows(packed));
    for (auto& s : strips) s = PackBitsEncode(s);
    files.push_back(Prepare("interleave-packbits.tif", CompressedTiff(packed, CompressionPackBits, strips).Build(), 23, 17, 4));
    TestImage raw = lzw;
    raw.PixelBits = 1;
    raw.RowsPerStrip = 5;
    files.push_back(Prepare("interleave-raw.tif", UncompressedTiff(raw, RandomRows(raw)).Build(), 23, 17, 1));
    return files;
}

struct Jobs {
    std::vector<ReadJob> Reads;
    std::vector<StoreJob> Stores;
};

Jobs RandomJobs(uint32_t seed, const std::vector<InputFile>& files) {
    std::mt19937 rng(seed);
    Jobs jobs;
    for (int i = 0; i < 6; i++) {
        const InputFile& f = files[rng() % files.size()];
        uint16_t window[4] = {static_cast<uint16_t>(rng() % 10), static_cast<uint16_t>(rng() % 10),
                              static_cast<uint16_t>(5 + rng() % 30), static_cast<uint16_t>(5 + rng() % 30)};
        jobs.Reads.emplace_back(f, static_cast<ReadKind>(rng() % 7), static_cast<int32_t>(1 + rng() % 6), window);
    }
    static const uint16_t depths[5] = {1, 4, 8, 24, 32};
    for (int i = 0; i < 4; i++) {
        int32_t height = static_cast<int32_t>(3 + rng() % 30);
        std::vector<int32_t> parts;
        for (int32_t left = height; left > 0;) {
            int32_t rows = static_cast<int32_t>(1 + rng() % static_cast<uint32_t>(left));
            parts.push_back(rows);
            left -= rows;
        }
        StoreBitmap bitmap = MakeStoreBitmap(depths[rng() % 5], static_cast<int32_t>(1 + rng() % 200), height, seed + i);
        bool abandon = parts.size() > 1 && rng() % 4 == 0;
        jobs.Stores.emplace_back(bitmap, parts, rng() % 2 == 1, abandon,
                                 TempPath("interleave-out-" + std::to_string(i) + ".tif"));
    }
    return jobs;
}

struct Records {
    std::vector<JobRecord> Reads, Stores;
};

// Runs every job's steps; with a generator, the next step is taken from the
// open read job or the open store job at random, else one job at a time.
Records RunJobs(Jobs jobs, std::mt19937* schedule) {
    Records out{std::vector<JobRecord>(jobs.Reads.size()), std::vector<JobRecord>(jobs.Stores.size())};
    size_t r = 0, s = 0;
    while (r < jobs.Reads.size() || s < jobs.Stores.size()) {
        bool readNext = s == jobs.Stores.size() || (r < jobs.Reads.size() && (schedule ? (*schedule)() % 2 == 0 : true));
        if (readNext) {
            jobs.Reads[r].Step(out.Reads[r]);
            if (jobs.Reads[r].Done()) r++;
        } else {
            jobs.Stores[s].Step(out.Stores[s]);
            if (jobs.Stores[s].Done()) s++;
        }
    }
    return out;
}

TEST(Interleave, EveryJobSeesWhatItSeesAlone) {
    std::vector<InputFile> files = InputFiles();
    for (uint32_t seed = 1; seed <= 25; seed++) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Records alone = RunJobs(RandomJobs(seed, files), nullptr);
        ASSERT_EQ(0, OpenFileCount());
        ASSERT_EQ(0, LiveBlockCount());
        std::mt19937 schedule(seed * 7919);
        Records mixed = RunJobs(RandomJobs(seed, files), &schedule);
        for (size_t i = 0; i < alone.Reads.size(); i++) EXPECT_TRUE(alone.Reads[i] == mixed.Reads[i]) << "read job " << i;
        for (size_t i = 0; i < alone.Stores.size(); i++) EXPECT_TRUE(alone.Stores[i] == mixed.Stores[i]) << "store job " << i;
        EXPECT_EQ(0, OpenFileCount()) << "a file stayed open after the mixed run";
        EXPECT_EQ(0, LiveBlockCount()) << "a block stayed allocated after the mixed run";
    }
}

// The one-at-a-time run is itself right: reads succeed (or are refused
// where the job asks for it) and stores write their files.
TEST(Interleave, JobsAloneSucceed) {
    std::vector<InputFile> files = InputFiles();
    Jobs jobs = RandomJobs(3, files);
    Records alone = RunJobs(jobs, nullptr);
    for (const JobRecord& r : alone.Reads) {
        ASSERT_FALSE(r.Results.empty());
        uint32_t last = r.Results.back();
        EXPECT_TRUE(last == 0 || last == StatusWrongSequence) << last;
    }
    // A store job's results: 100 for each open part, 0 for its last call
    // (a finishing part or a close request), then whether its file exists.
    for (const JobRecord& s : alone.Stores) {
        ASSERT_GE(s.Results.size(), 2u);
        for (size_t i = 0; i + 2 < s.Results.size(); i++) EXPECT_EQ(StatusMoreToCome, s.Results[i]);
        EXPECT_EQ(0u, s.Results[s.Results.size() - 2]);
    }
}

}  // namespace
