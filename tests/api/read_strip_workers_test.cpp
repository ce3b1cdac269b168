// Images large enough that the library decodes their strips on worker
// threads (on a machine with more than one processor): every mode delivers
// the image's pixels, a stop from the progress callback leaves the rows
// after it untouched, calls from several host threads at once each get
// their image, and no thread of the library is left after a call. The
// interface tests also run under ThreadSanitizer, which sees the workers.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "api_binding.h"
#include "bitmap_expect.h"
#include "compressed_tiff.h"
#include "lzw_stream_builder.h"
#include "read_call.h"
#include "temp_dir.h"

namespace {

struct LargeImage {
    TestImage Image;
    std::vector<std::vector<uint8_t>> Rows;
    std::string Path;
};

// Rows of a few random runs, so that the strips' streams hold long and
// short strings.
std::vector<std::vector<uint8_t>> RunRows(const TestImage& image) {
    std::vector<std::vector<uint8_t>> rows = RandomRows(image);
    for (auto& row : rows) {
        for (size_t i = 1; i < row.size(); i++) {
            if (row[i] % 4 != 0) row[i] = row[i - 1];
        }
    }
    return rows;
}

LargeImage MakeImage(uint32_t bits, uint32_t width, uint32_t length, uint32_t rowsPerStrip) {
    LargeImage f{TestImage{width, length, bits, rowsPerStrip, width ^ length, ByteOrder::Little}, {}, ""};
    f.Rows = RunRows(f.Image);
    std::vector<std::vector<uint8_t>> strips = StripsOfRows(f.Image, f.Rows);
    for (auto& s : strips) s = LzwEncode(s);
    f.Path = CompressedTiff(f.Image, CompressionLzw, strips).Write(TempPath("workers-" + std::to_string(bits) + ".tif"));
    return f;
}

// 1.7 MB of RGB in strips of 2 rows and 2.4 MB of 8-bit in strips of 3,
// LZW: past the size where workers start. PackBits starts them only for far
// larger images; the unit tests force them on for it.
const std::vector<LargeImage>& Images() {
    static const std::vector<LargeImage> images = {MakeImage(24, 800, 700, 2),
                                                   MakeImage(8, 1600, 1500, 3)};
    return images;
}

// Threads of this process, where the system lists them (Linux); -1 elsewhere
// (a Windows program under Wine sees a list that is not its own).
int ThreadsOfProcess() {
#ifdef _WIN32
    return -1;
#else
    std::error_code ec;
    int n = 0;
    for (auto it = std::filesystem::directory_iterator("/proc/self/task", ec); !ec && it != std::filesystem::directory_iterator();
         it.increment(ec)) {
        n++;
    }
    return ec || n == 0 ? -1 : n;
#endif
}

TEST(ReadStripWorkers, EveryModeDeliversThePixels) {
    for (const LargeImage& f : Images()) {
        const TestImage& im = f.Image;
        const int before = ThreadsOfProcess();
        ReadOutcome whole = ReadTiff(f.Path, ModeTopDown);
        ASSERT_EQ(0u, whole.Status) << f.Path;
        EXPECT_TRUE(whole.Bits == ExpectedBitmap(im, f.Rows)) << f.Path << ": whole";
        for (int32_t r : {2, 3, 5}) {
            ReadOutcome reduced = ReadTiff(f.Path, ModeTopDown, r);
            EXPECT_EQ(0u, reduced.Status);
            EXPECT_TRUE(reduced.Bits == ExpectedBitmap(im, f.Rows, static_cast<uint32_t>(r))) << f.Path << ": /" << r;
        }
        Api().SetWindow(7, 101, im.Width - 30, im.Length - 50);
        ReadOutcome window = ReadTiff(f.Path, ModeWindow);
        EXPECT_EQ(0u, window.Status);
        // The buffer is the whole image's; the window's bitmap begins it.
        std::vector<uint8_t> part = ExpectedBitmap(im, f.Rows, 1, 101, im.Length - 50, 7, im.Width - 30);
        ASSERT_LE(part.size(), window.Bits.size());
        EXPECT_TRUE(std::equal(part.begin(), part.end(), window.Bits.begin())) << f.Path << ": window";
        // Bands of a seventh of the image each way: bottom-up bands come in
        // memory order, top-down ones in the reverse.
        const int32_t band = static_cast<int32_t>(BitmapStride(im) * (im.Length / 7));
        for (uint32_t mode : {ModeTopDown, ModeBottomUp}) {
            std::vector<std::vector<uint8_t>> bands;
            ReadOutcome b = ReadTiff(f.Path, mode, 1, band);
            for (int i = 0; i < 40; i++) {
                b.Bits.resize(BitmapStride(im) * static_cast<size_t>(b.Height()));
                bands.push_back(b.Bits);
                if (b.Status != StatusMoreToCome) break;
                b = ReadNextBand(band);
            }
            ASSERT_EQ(0u, b.Status) << f.Path << ": bands in mode " << mode;
            if (mode == ModeTopDown) std::reverse(bands.begin(), bands.end());
            std::vector<uint8_t> joined;
            for (const auto& part : bands) joined.insert(joined.end(), part.begin(), part.end());
            EXPECT_TRUE(joined == whole.Bits) << f.Path << ": bands in mode " << mode;
        }
        if (before >= 0) {
            EXPECT_EQ(before, ThreadsOfProcess()) << f.Path << ": threads left after the reads";
        }
    }
}

std::atomic<uint32_t> ProgressCalls;
uint32_t StopAtCall;
int ThreadsAtFirstRow;

uint8_t VORTIFF_CALL StopAt(float) {
    if (ProgressCalls == 0) ThreadsAtFirstRow = ThreadsOfProcess();
    return ++ProgressCalls == StopAtCall ? 0 : 1;
}

// Workers decode into their own slots: rows after the stop stay as the host
// left them.
TEST(ReadStripWorkers, AStopLeavesTheRowsAfterIt) {
    const LargeImage& f = Images()[0];
    const TestImage& im = f.Image;
    const size_t stride = BitmapStride(im);
    std::vector<uint8_t> expect = ExpectedBitmap(im, f.Rows);
    const int before = ThreadsOfProcess();
    for (uint32_t stop : {1u, 2u, 3u, 99u, 350u, im.Length - 1, im.Length}) {
        ProgressCalls = 0;
        StopAtCall = stop;
        int32_t size = static_cast<int32_t>(expect.size());
        std::vector<uint8_t> header(40), bits(expect.size(), 0xEE);
        TIFFExtraInfo extra{};
        uint32_t status = Api().Read(f.Path.c_str(), ModeTopDown, 1, &size, &extra, header.data(), bits.data(), StopAt);
        EXPECT_EQ(StatusCancelled, status) << "stop at " << stop;
        // Linux lists threads: with processors to spare, the workers ran.
        if (before >= 0 && std::thread::hardware_concurrency() > 1) {
            EXPECT_GT(ThreadsAtFirstRow, before) << "stop at " << stop << ": no worker thread ran";
            EXPECT_EQ(before, ThreadsOfProcess()) << "stop at " << stop << ": threads left after the call";
        }
        EXPECT_EQ(stop, ProgressCalls.load()) << "stop at " << stop;
        // Top rows are at the end of the bottom-up bitmap.
        const size_t done = stop * stride;
        EXPECT_TRUE(std::equal(expect.end() - static_cast<ptrdiff_t>(done), expect.end(), bits.end() - static_cast<ptrdiff_t>(done)))
            << "stop at " << stop << ": the rows before it";
        EXPECT_TRUE(std::all_of(bits.begin(), bits.end() - static_cast<ptrdiff_t>(done), [](uint8_t b) { return b == 0xEE; }))
            << "stop at " << stop << ": a row after it was written";
    }
}

TEST(ReadStripWorkers, CallsFromSeveralThreadsEachGetTheirImage) {
    const std::vector<LargeImage>& images = Images();
    std::vector<std::vector<uint8_t>> expect;
    for (const LargeImage& f : images) expect.push_back(ExpectedBitmap(f.Image, f.Rows));
    std::atomic<int> wrong{0};
    std::vector<std::thread> hosts;
    for (int t = 0; t < 4; t++) {
        hosts.emplace_back([&, t] {
            for (int i = 0; i < 3; i++) {
                const size_t k = static_cast<size_t>(t + i) % images.size();
                std::vector<uint8_t> header(1064), bits(expect[k].size());
                int32_t size = static_cast<int32_t>(bits.size());
                TIFFExtraInfo extra{};
                uint32_t status = Api().Read(images[k].Path.c_str(), ModeTopDown, 1, &size, &extra, header.data(),
                                             bits.data(), nullptr);
                if (status != 0 || bits != expect[k]) wrong++;
            }
        });
    }
    for (auto& h : hosts) h.join();
    EXPECT_EQ(0, wrong.load());
}

}  // namespace
