// vortiff demo [DIR]: the library's main job on a built-in picture in every
// depth, stored both ways, read back every way and checked pixel by pixel.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "bmp_output.h"
#include "command_line.h"
#include "commands.h"
#include "demo_checks.h"
#include "failure_report.h"
#include "help_text.h"
#include "interrupt.h"
#include "progress_bar.h"
#include "status_names.h"
#include "test_picture.h"

namespace {

// Each depth is stored twice, which makes ten files. The failure message in RunDemo writes this
// count out as 2 * 5, so it has to change together with this list.
const uint16_t kDepths[] = {1, 4, 8, 24, 32};
const int kTimedRuns = 3;  // the best of a few runs: one run is mostly noise at this size

struct DemoRequest {
    std::string Folder;
    int32_t Width = 1024;
    int32_t Height = 768;
};

struct DemoResult {
    std::string File;
    uint64_t Size = 0;
    double StoreSeconds = 0.0;
    double ReadSeconds = 0.0;
    std::string Check;
};

// "1024x768" is cut at the first 'x' and both sides must lie in 16 to 20000. On an error the
// request may hold zeros, so it is usable only when the returned text is empty.
std::string ParseSize(const std::string& text, DemoRequest* request) {
    const size_t x = text.find('x');
    if (x == std::string::npos) return "--size needs WIDTHxHEIGHT, not \"" + text + "\"";
    int64_t width = 0, height = 0;
    std::string error = ParseNumber("--size", text.substr(0, x), 16, 20000, &width);
    if (error.empty()) error = ParseNumber("--size", text.substr(x + 1), 16, 20000, &height);
    request->Width = static_cast<int32_t>(width);
    request->Height = static_cast<int32_t>(height);
    return error;
}

// A folder that does not exist yet: vortiff-demo, vortiff-demo-2, ...
std::string NewFolderName() {
    std::string name = "vortiff-demo";
    // Tries -2, -3 and so on until a name is free, so a run without a folder argument does not
    // write into an earlier run's results.
    for (int n = 2; std::filesystem::exists(name); ++n) name = "vortiff-demo-" + std::to_string(n);
    return name;
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
    // The steady clock never jumps when the system time is adjusted, so an interval cannot come
    // out negative.
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Stores the picture kTimedRuns times; returns the status and the best time.
uint32_t TimedStore(const std::string& path, const HostBitmap& picture, uint32_t mode, double* seconds) {
    TIFFExtraInfo extra = {};
    for (TIFFDotRange& range : extra.DotRange) range = {0, 255};
    uint32_t status = StatusOk;
    // Each run writes the same path again, and the first failure ends the loop with its status.
    for (int run = 0; run < kTimedRuns && status == StatusOk; ++run) {
        const auto start = std::chrono::steady_clock::now();
        status = StoreTIFF(path.c_str(), mode, extra, picture.Header.data(), picture.Bits.data(), ReportProgress);
        const double elapsed = SecondsSince(start);
        // The first run sets the time whatever *seconds held; the caller starts it at 0.0, which
        // no measured time would beat.
        if (run == 0 || elapsed < *seconds) *seconds = elapsed;
    }
    return status;
}

uint32_t TimedRead(const std::string& path, const HostBitmap& picture, HostBitmap* whole, double* seconds) {
    uint32_t status = StatusOk;
    for (int run = 0; run < kTimedRuns && status == StatusOk; ++run) {
        const auto start = std::chrono::steady_clock::now();
        // Each run reads into the same bitmap, so the caller checks and previews what the last run
        // left there.
        status = ReadWhole(path, picture, whole);
        const double elapsed = SecondsSince(start);
        if (run == 0 || elapsed < *seconds) *seconds = elapsed;
    }
    return status;
}

std::string StatusCheck(const char* what, uint32_t status) {
    return std::string(what) + ": " + DescribeStatus(status).Name + " (" + std::to_string(status) + ")";
}

DemoResult RunOne(const std::string& folder, const HostBitmap& picture, bool lzw, HostBitmap* whole) {
    DemoResult result;
    result.File = "picture-" + std::to_string(picture.BitCount) + (lzw ? "-lzw.tif" : "-none.tif");
    const std::string path = (std::filesystem::path(folder) / result.File).string();
    // Mode 1 stores with LZW and mode 0 without compression.
    uint32_t status = TimedStore(path, picture, lzw ? 1 : 0, &result.StoreSeconds);
    if (status != StatusOk) {
        // A failed store skips the read. Size and ReadSeconds stay 0, which PrintResult shows as a
        // ratio and a speed of 0.
        result.Check = StatusCheck("store", status);
        return result;
    }
    std::error_code error;
    result.Size = std::filesystem::file_size(path, error);
    status = TimedRead(path, picture, whole, &result.ReadSeconds);
    // Pixels are compared only after a successful read. The resulting text is the verdict, and
    // RunDemo counts anything but "OK" as a failure.
    result.Check = status != StatusOk ? StatusCheck("whole", status) : CheckReadBack(path, picture, *whole);
    return result;
}

// The preview of a depth: what the library read back, four inks as RGB.
std::string WritePreview(const std::string& folder, const HostBitmap& whole) {
    const std::string path = (std::filesystem::path(folder) / ("picture-" + std::to_string(whole.BitCount) + ".bmp")).string();
    BmpOutput output;
    // The whole image goes out in one band, so that band's height is also the file's.
    output.TotalRows = whole.Height;
    output.InksToRgb = whole.BitCount == 32;
    std::string error = OpenBmpOutput(&output, path);
    if (!error.empty()) return error;
    // The file is finished only if its band was written; a failure of either step abandons the
    // output.
    if (!WriteBand(&output, whole.Header.data(), whole.Bits.data()) || !FinishBmpOutput(&output)) {
        AbandonBmpOutput(&output);
        return "could not write " + path;
    }
    return "";
}

double MegabytesPerSecond(size_t bytes, double seconds) {
    // Counts bitmap bytes, not file bytes, so compressed and uncompressed files compare directly.
    // 2359296 bytes (1024 x 768 at 24 bits) in 0.01 s give 235.9. Zero seconds means that nothing
    // was timed.
    return seconds > 0.0 ? static_cast<double>(bytes) / 1e6 / seconds : 0.0;
}

void PrintResult(const DemoResult& result, size_t bitmapBytes) {
    // Above 1 the file is smaller than the bitmap.
    const double ratio = result.Size > 0 ? static_cast<double>(bitmapBytes) / static_cast<double>(result.Size) : 0.0;
    std::printf("%-22s %10llu %6.2f %11.1f %10.1f  %s\n", result.File.c_str(),
                static_cast<unsigned long long>(result.Size), ratio,
                MegabytesPerSecond(bitmapBytes, result.StoreSeconds),
                MegabytesPerSecond(bitmapBytes, result.ReadSeconds), result.Check.c_str());
    // Shows each row as soon as its file is done, even when stdout is a pipe and would be
    // buffered.
    std::fflush(stdout);
}

std::string ParseDemoRequest(const std::vector<std::string>& args, DemoRequest* request, bool* help) {
    ParsedArguments parsed;
    std::string error = ParseArguments(args, {{"--size", true}}, &parsed);
    *help = parsed.Help;
    // With help or an error the request keeps its defaults, so the caller must look at both before
    // using it.
    if (!error.empty() || parsed.Help) return error;
    if (parsed.Files.size() > 1) return "takes at most one folder";
    request->Folder = parsed.Files.empty() ? NewFolderName() : parsed.Files[0];
    return HasOption(parsed, "--size") ? ParseSize(parsed.Values["--size"], request) : "";
}

}  // namespace

int RunDemo(const std::vector<std::string>& args) {
    DemoRequest request;
    bool help = false;
    std::string error = ParseDemoRequest(args, &request, &help);
    if (help) return PrintHelp("demo");
    if (!error.empty()) return ReportUsage("demo", error);
    std::error_code made;
    // An existing folder is no error here, so a folder named by the user is reused.
    std::filesystem::create_directories(request.Folder, made);
    if (made) return ReportFailure(request.Folder, "cannot create the folder: " + made.message());

    WatchForInterrupt();
    StartProgress("", false);
    std::printf("Test picture %d x %d; store and read in MB/s (10^6 bitmap bytes per second), best of %d.\n\n",
                static_cast<int>(request.Width), static_cast<int>(request.Height), kTimedRuns);
    std::printf("%-22s %10s %6s %11s %10s  %s\n", "file", "bytes", "ratio", "store MB/s", "read MB/s", "check");
    int failures = 0;
    for (uint16_t depth : kDepths) {
        // Drawn once per depth and shared by both ways of storing, so their sizes and speeds refer
        // to the same pixels.
        const HostBitmap picture = DrawTestPicture(depth, request.Width, request.Height);
        for (bool lzw : {false, true}) {
            HostBitmap whole;
            const DemoResult result = RunOne(request.Folder, picture, lzw, &whole);
            // Tested before the result is printed, so a file cut short by an interrupt is neither
            // listed nor counted as a failed check.
            if (InterruptRequested()) return ReportStatus(request.Folder, StatusCancelled);
            PrintResult(result, picture.Bits.size());
            if (result.Check != "OK") ++failures;
            // One preview per depth, taken from the LZW pass and only if its pixels matched. A
            // failed check lets the remaining files run, but a preview that cannot be written ends
            // the demo.
            if (lzw && result.Check == "OK") error = WritePreview(request.Folder, whole);
            if (!error.empty()) return ReportFailure(request.Folder, error);
        }
    }
    if (failures > 0) {
        std::printf("\n%d of %d files failed a check; files are in %s\n", failures, 2 * 5, request.Folder.c_str());
        return ExitFailure;
    }
    std::printf("\nEvery pixel matched. TIFF files and BMP previews are in %s\n", request.Folder.c_str());
    return ExitOk;
}
