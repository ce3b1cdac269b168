// Images large enough that the library decodes their strips or tiles on
// worker threads (on a machine with more than one processor): every mode delivers
// the image's pixels, a stop from the progress callback leaves the rows
// after it untouched, calls from several host threads at once each get
// their image, and no thread of the library is left after a call. The
// interface tests also run under ThreadSanitizer, which sees the workers.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "api_binding.h"
#include "bitmap_expect.h"
#include "compressed_tiff.h"
#include "deflate_stream_builder.h"
#include "lzw_stream_builder.h"
#include "read_call.h"
#include "temp_dir.h"
#include "tiled_tiff.h"

#ifdef _WIN32
#include <windows.h>
#include <tlhelp32.h>
#endif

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

// A zlib stream of one fixed-code block: runs of the byte before as
// matches at distance 1, every other byte a literal.
std::vector<uint8_t> FixedDeflate(const std::vector<uint8_t>& raw) {
    DeflateStreamBuilder z;
    z.Header().FixedBlock(true);
    for (size_t i = 0; i < raw.size();) {
        size_t run = 0;
        while (i > 0 && i + run < raw.size() && run < 258 && raw[i + run] == raw[i - 1]) run++;
        if (run >= 3) {
            z.Match(static_cast<uint32_t>(run), 1);
            i += run;
        } else {
            z.Literal(raw[i++]);
        }
    }
    return z.EndOfBlock().Trailer(Adler32Of(raw)).Bytes();
}

std::vector<uint8_t> Encoded(const std::vector<uint8_t>& raw, uint16_t compression) {
    return compression == CompressionLzw ? LzwEncode(raw) : FixedDeflate(raw);
}

LargeImage MakeImage(uint32_t bits, uint32_t width, uint32_t length, uint32_t rowsPerStrip,
                     uint16_t compression = CompressionLzw) {
    LargeImage f{TestImage{width, length, bits, rowsPerStrip, width ^ length, ByteOrder::Little}, {}, ""};
    f.Rows = RunRows(f.Image);
    std::vector<std::vector<uint8_t>> strips = StripsOfRows(f.Image, f.Rows);
    for (auto& s : strips) s = Encoded(s, compression);
    f.Path = CompressedTiff(f.Image, compression, strips)
                 .Write(TempPath("workers-" + std::to_string(bits) + "-" + std::to_string(compression) + ".tif"));
    return f;
}

LargeImage MakeTiledImage(uint32_t bits, uint32_t width, uint32_t length, TileShape shape) {
    LargeImage f{TestImage{width, length, bits, 0, width ^ length ^ shape.Width, ByteOrder::Big}, {}, ""};
    f.Rows = RunRows(f.Image);
    f.Path = TiledTiff(f.Image, f.Rows, shape)
                 .Write(TempPath("tiled-workers-" + std::to_string(bits) + "-" + std::to_string(shape.Compression) + ".tif"));
    return f;
}

// 1.7 MB of RGB in strips of 2 rows and 2.4 MB of 8-bit in strips of 3,
// LZW, and Deflate under both its numbers: past the size where workers
// start; and the like in tiles, RGB differenced. PackBits starts them only
// for far larger images; the unit tests force them on for it.
const std::vector<LargeImage>& Images() {
    static const std::vector<LargeImage> images = {
        MakeImage(24, 800, 700, 2), MakeImage(8, 1600, 1500, 3), MakeImage(24, 700, 600, 2, CompressionDeflate),
        MakeImage(8, 1200, 900, 3, CompressionAdobeDeflate), MakeTiledImage(24, 900, 700, {64, 48, 5, 2}),
        MakeTiledImage(8, 1300, 1000, {128, 32, 8, 1, 0x5A, FixedDeflate})};
    return images;
}

// Threads of this process, as the system lists them: Linux's task folder,
// Windows's thread snapshot (Wine keeps one too); -1 where neither answers.
int ThreadsOfProcess() {
#ifdef _WIN32
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return -1;
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    const DWORD self = GetCurrentProcessId();
    int n = 0;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID == self) n++;
        entry.dwSize = sizeof entry;
    }
    CloseHandle(snapshot);
    return n > 0 ? n : -1;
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

// The count once threads the call joined are gone: a joined thread can still
// be listed for a moment while the system finishes its exit, so a count above
// `before` is taken again for up to a second; a thread left running stays.
int ThreadsAfterCall(int before) {
    int n = ThreadsOfProcess();
    for (int i = 0; i < 100 && n > before; i++) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        n = ThreadsOfProcess();
    }
    return n;
}

// The checks below that no thread outlives a call count the process's
// threads; on both systems the count must be there, else they check nothing.
// A sanitizer's own thread starts with the process's second one: a first
// thread goes before every count taken.
void StartAndJoinAThread() {
    std::thread first([] {});
    first.join();
}

TEST(ReadStripWorkers, TheProcessThreadsAreCounted) {
    StartAndJoinAThread();
    const int before = ThreadsOfProcess();
    ASSERT_GT(before, 0);
    std::thread other([] {});
    other.join();
    EXPECT_EQ(before, ThreadsAfterCall(before));
}

TEST(ReadStripWorkers, EveryModeDeliversThePixels) {
    StartAndJoinAThread();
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
            EXPECT_EQ(before, ThreadsAfterCall(before)) << f.Path << ": threads left after the reads";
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

// Rows after the stop stay as the host left them: rows that strip workers
// placed past the stop get the host's bytes back, and so do tiles that tile
// workers placed. A tiled read delivers a row of tiles at a time, so the rows
// before the stop are those of the rows of tiles begun.
TEST(ReadStripWorkers, AStopLeavesTheRowsAfterIt) {
    const struct {
        const LargeImage& File;
        uint32_t RowsAtOnce;
    } files[] = {{Images()[0], 1}, {Images()[4], 48}};
    StartAndJoinAThread();
    for (const auto& c : files) {
        const LargeImage& f = c.File;
        const TestImage& im = f.Image;
        const size_t stride = BitmapStride(im);
        std::vector<uint8_t> expect = ExpectedBitmap(im, f.Rows);
        const int before = ThreadsOfProcess();
        for (uint32_t stop : {1u, 2u, 3u, 99u, 350u, im.Length - 1, im.Length}) {
            const std::string what = f.Path + ", stop at " + std::to_string(stop);
            ProgressCalls = 0;
            StopAtCall = stop;
            int32_t size = static_cast<int32_t>(expect.size());
            std::vector<uint8_t> header(40), bits(expect.size(), 0xEE);
            TIFFExtraInfo extra{};
            uint32_t status = Api().Read(f.Path.c_str(), ModeTopDown, 1, &size, &extra, header.data(), bits.data(), StopAt);
            EXPECT_EQ(StatusCancelled, status) << what;
            // Where the system lists threads: with processors to spare, the workers ran.
            if (before >= 0 && std::thread::hardware_concurrency() > 1) {
                EXPECT_GT(ThreadsAtFirstRow, before) << what << ": no worker thread ran";
                EXPECT_EQ(before, ThreadsAfterCall(before)) << what << ": threads left after the call";
            }
            EXPECT_EQ(stop, ProgressCalls.load()) << what;
            // Top rows are at the end of the bottom-up bitmap.
            const uint32_t rows = std::min(im.Length, (stop + c.RowsAtOnce - 1) / c.RowsAtOnce * c.RowsAtOnce);
            const size_t done = rows * stride;
            EXPECT_TRUE(std::equal(expect.end() - static_cast<ptrdiff_t>(done), expect.end(), bits.end() - static_cast<ptrdiff_t>(done)))
                << what << ": the rows before it";
            EXPECT_TRUE(std::all_of(bits.begin(), bits.end() - static_cast<ptrdiff_t>(done), [](uint8_t b) { return b == 0xEE; }))
                << what << ": a row after it was written";
        }
    }
}

// A Deflate strip's stream faulted past its rows or at its end, in a read
// large enough for workers: the status is the stream's, and every row of
// the strips before it, or of the whole image when the read succeeds, is
// the image's.
enum class StreamFault { WrongChecksum, EndsBeforeRows, TrailingBytes, NoChecksum };

struct StreamFaultCase {
    StreamFault Kind;
    const char* Name;
    uint32_t Status;
};

const StreamFaultCase StreamFaults[] = {{StreamFault::WrongChecksum, "a wrong checksum", StatusBadCodeStream},
                                        {StreamFault::EndsBeforeRows, "a stream that ends before its rows", 0xFFFFFFFF},
                                        {StreamFault::TrailingBytes, "bytes after its stream", StatusOk},
                                        {StreamFault::NoChecksum, "no checksum", StatusOk}};

TEST(ReadStripWorkers, DeflateStreamFaultsGiveTheirStatus) {
    const LargeImage& f = Images()[2];
    const TestImage& im = f.Image;
    const std::vector<std::vector<uint8_t>> raw = StripsOfRows(im, f.Rows);
    std::vector<std::vector<uint8_t>> strips;
    for (const auto& r : raw) strips.push_back(FixedDeflate(r));
    const std::vector<uint8_t> expect = ExpectedBitmap(im, f.Rows);
    const size_t stride = BitmapStride(im);
    // The intact file first: a sanitizer's own thread, started with the
    // first worker, is no thread left by a read.
    ReadOutcome intact = ReadTiff(f.Path, ModeTopDown);
    EXPECT_EQ(0u, intact.Status);
    EXPECT_TRUE(intact.Bits == expect) << "the intact file";
    const int before = ThreadsOfProcess();
    for (uint32_t k : {0u, 1u, 117u, static_cast<uint32_t>(raw.size() - 1)}) {
        for (const StreamFaultCase& c : StreamFaults) {
            std::vector<std::vector<uint8_t>> faulty = strips;
            std::vector<uint8_t>& z = faulty[k];
            if (c.Kind == StreamFault::WrongChecksum) z.back() ^= 0x40;
            if (c.Kind == StreamFault::EndsBeforeRows) {
                z = FixedDeflate(std::vector<uint8_t>(raw[k].begin(), raw[k].begin() + static_cast<ptrdiff_t>(raw[k].size() / 3)));
            }
            if (c.Kind == StreamFault::TrailingBytes) z.insert(z.end(), {0x01, 0x02, 0x03});
            if (c.Kind == StreamFault::NoChecksum) z.resize(z.size() - 4);
            const std::string path = CompressedTiff(im, CompressionDeflate, faulty).Write(TempPath("faulty.tif"));
            const std::string what = "strip " + std::to_string(k) + " with " + c.Name;
            ReadOutcome out = ReadTiff(path, ModeTopDown);
            if (c.Status == 0xFFFFFFFF) {
                EXPECT_NE(StatusOk, out.Status) << what;
            } else {
                EXPECT_EQ(c.Status, out.Status) << what;
            }
            if (out.Status == StatusOk) {
                EXPECT_TRUE(out.Bits == expect) << what;
                continue;
            }
            // Top rows are at the end of the bottom-up bitmap.
            const size_t done = k * im.RowsPerStrip * stride;
            ASSERT_LE(done, out.Bits.size()) << what;
            EXPECT_TRUE(std::equal(expect.end() - static_cast<ptrdiff_t>(done), expect.end(),
                                   out.Bits.end() - static_cast<ptrdiff_t>(done)))
                << what << ": the strips before it";
        }
    }
    if (before >= 0) {
        EXPECT_EQ(before, ThreadsAfterCall(before)) << "threads left after the reads";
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
