// vortiff store IN.bmp OUT.tif: a BMP file as a TIFF file, in one call or in
// parts from the top of the image down when memory is to stay bounded.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "bmp_file.h"
#include "command_line.h"
#include "commands.h"
#include "failure_report.h"
#include "help_text.h"
#include "host_os.h"
#include "interrupt.h"
#include "progress_bar.h"
#include "read_options.h"
#include "same_file.h"
#include "tiff_query.h"
#include "tiff_tags.h"

namespace {

struct StoreRequest {
    std::string In;
    std::string Out;
    bool Lzw = false;
    bool Cmyk = false;  // a 32-bit BMP's bytes are inks, not blue, green, red and alpha
    int64_t RowsPerPart = 0;  // 0: decided by MaxMemory
    int64_t MaxMemory = kDefaultMaxMemory;
    bool Quiet = false;
};

const std::vector<OptionRule> kStoreOptions = {
    {"--lzw", false}, {"--cmyk", false}, {"--rows-per-part", true}, {"--max-memory", true}, {"--quiet", false}};

std::string ParseStoreRequest(const ParsedArguments& parsed, StoreRequest* request) {
    if (parsed.Files.size() != 2) return "needs IN.bmp and OUT.tif";
    request->In = parsed.Files[0];
    request->Out = parsed.Files[1];
    request->Lzw = HasOption(parsed, "--lzw");
    request->Cmyk = HasOption(parsed, "--cmyk");
    request->Quiet = HasOption(parsed, "--quiet");
    std::string error;
    if (HasOption(parsed, "--rows-per-part")) {
        error = ParseNumber("--rows-per-part", parsed.Values.at("--rows-per-part"), 1, INT32_MAX,
                            &request->RowsPerPart);
    }
    if (error.empty() && HasOption(parsed, "--max-memory")) {
        error = ParseByteCount("--max-memory", parsed.Values.at("--max-memory"), &request->MaxMemory);
    }
    return error;
}

// The library's header buffer for a part of rows rows: an info header that
// StoreTIFF accepts, then the full colour table.
std::vector<uint8_t> HostHeaderFor(const BmpLayout& layout, int32_t rows) {
    VortiffBitmapInfoHeader info = {};
    info.biSize = 40;
    info.biWidth = layout.Width;
    info.biHeight = rows;
    info.biPlanes = 1;
    info.biBitCount = layout.BitCount;
    info.biXPelsPerMeter = layout.XPelsPerMeter;
    info.biYPelsPerMeter = layout.YPelsPerMeter;
    std::vector<uint8_t> header(kHostHeaderBytes, 0);
    std::memcpy(header.data(), &info, sizeof info);
    std::copy(layout.ColourTable.begin(), layout.ColourTable.end(), header.begin() + 40);
    return header;
}

TIFFExtraInfo FullDotRange() {
    TIFFExtraInfo extra = {};
    for (TIFFDotRange& range : extra.DotRange) range = {0, 255};
    extra.Predictor = 1;
    return extra;
}

int32_t RowsPerPart(const StoreRequest& request, const BmpLayout& layout) {
    int64_t rows = request.RowsPerPart;
    if (rows == 0) rows = std::max<int64_t>(1, request.MaxMemory / layout.RowStride);
    return static_cast<int32_t>(std::min<int64_t>(rows, layout.Height));
}

// Hands the rows to the library part by part (one part when they fit).
// Returns the exit code.
int StoreParts(const StoreRequest& request, std::FILE* bmp, BmpLayout* bmpLayout) {
    const BmpLayout& layout = *bmpLayout;
    const int32_t partRows = RowsPerPart(request, layout);
    std::vector<uint8_t> bits(static_cast<size_t>(partRows) * layout.RowStride);
    const TIFFExtraInfo extra = FullDotRange();
    const uint32_t compression = request.Lzw ? 1 : 0;
    for (int32_t done = 0; done < layout.Height;) {
        const int32_t rows = std::min(partRows, layout.Height - done);
        const bool last = done + rows == layout.Height;
        if (!ReadBmpRows(bmp, bmpLayout, done, rows, bits.data())) {
            if (done > 0) StoreTIFF(nullptr, 0, extra, nullptr, nullptr, nullptr);  // abandons the open image
            return ReportFailure(request.In, "could not read the BMP rows");
        }
        const std::vector<uint8_t> header = HostHeaderFor(layout, rows);
        SetProgressShare(static_cast<double>(done) / layout.Height, static_cast<double>(rows) / layout.Height);
        const uint32_t status = StoreTIFF(request.Out.c_str(), last ? compression : compression + 100, extra,
                                          header.data(), bits.data(), ReportProgress);
        if (status != (last ? StatusOk : StatusMoreToCome)) return ReportStatus(request.Out, status);
        done += rows;
    }
    return ExitOk;
}

// Opens the BMP file and reads its layout; "" or why it cannot be stored.
std::string OpenBmp(const std::string& path, std::FILE** file, BmpLayout* layout) {
    const std::string problem = DescribePathProblem(path);
    if (!problem.empty()) return problem;
    std::error_code error;
    const uintmax_t size = std::filesystem::file_size(path, error);
    *file = std::fopen(path.c_str(), "rb");
    if (*file == nullptr || error) return std::string("cannot open the file: ") + std::strerror(errno);
    return ReadBmpLayout(*file, size, layout);
}

// What a user should know about a store that succeeded: an alpha channel
// that was dropped, and a file too large for 32-bit offsets, which only
// readers of BigTIFF open.
void ReportStoreNotes(const StoreRequest& request, const BmpLayout& layout) {
    if (layout.FileBitCount == 32 && layout.BitCount == 24 && layout.FourthOr != 0) {
        std::fprintf(stderr, "vortiff: %s: the BMP's alpha channel%s was dropped: stored as 24-bit RGB%s\n",
                     request.In.c_str(), layout.FourthAnd == 0xFF ? " (fully opaque)" : "",
                     " (--cmyk stores the four bytes as inks instead)");
    }
    if (ReadTiffTags(request.Out).BigTiff) {
        std::fprintf(stderr, "vortiff: %s: larger than 4 GiB, so stored as a BigTIFF file (64-bit offsets)\n",
                     request.Out.c_str());
    }
}

}  // namespace

int RunStore(const std::vector<std::string>& args) {
    ParsedArguments parsed;
    std::string error = ParseArguments(args, kStoreOptions, &parsed);
    if (parsed.Help) return PrintHelp("store");
    StoreRequest request;
    if (error.empty()) error = ParseStoreRequest(parsed, &request);
    if (!error.empty()) return ReportUsage("store", error);
    if (const int refused = RefuseOutputOverInput(request.In, request.Out)) return refused;

    std::FILE* bmp = nullptr;
    BmpLayout layout;
    layout.FourInks = request.Cmyk;
    error = OpenBmp(request.In, &bmp, &layout);
    if (error.empty() && request.Cmyk && layout.FileBitCount != 32) {
        // Only a 32-bit pixel has four bytes to take as inks.
        error = "--cmyk needs a 32-bit BMP file; this one has " + std::to_string(layout.FileBitCount) + " bits per pixel";
    }
    int exitCode = ExitFailure;
    if (!error.empty()) {
        exitCode = ReportFailure(request.In, error);
    } else {
        WatchForInterrupt();
        StartProgress("storing " + request.Out, StderrIsTerminal() && !request.Quiet);
        exitCode = StoreParts(request, bmp, &layout);
        EndProgress();
        if (exitCode == ExitOk) ReportStoreNotes(request, layout);
    }
    if (bmp != nullptr) std::fclose(bmp);
    return exitCode;
}
