// vortiff read IN.tif OUT.bmp: the image as a BMP file, whole, reduced,
// through a window, or in bottom-up bands when it is larger than the memory
// allowed.
#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "band_check.h"
#include "bmp_file.h"
#include "bmp_output.h"
#include "commands.h"
#include "failure_report.h"
#include "help_text.h"
#include "host_os.h"
#include "interrupt.h"
#include "progress_bar.h"
#include "read_options.h"
#include "same_file.h"
#include "tiff_query.h"

namespace {

// What the calls of one conversion ask the library for.
struct ReadPlan {
    uint32_t Mode = ModeBottomUp;
    int32_t BufferSize = 0;
    int32_t TotalRows = 0;  // 0: take the first call's height (a window)
    BandExpectation Expected;  // what the query said the bands hold
};

void ExpectBands(const TiffFacts& facts, int64_t width, int64_t rows, ReadPlan* plan) {
    BandExpectation& e = plan->Expected;
    e.Width = static_cast<int32_t>(width);
    e.Rows = static_cast<int32_t>(rows);
    e.BitCount = facts.Info.biBitCount;
    e.Separated = facts.Extra.Separated;
    e.Predictor = facts.Extra.Predictor;
}

int64_t ClippedSpan(uint32_t first, uint32_t last, int32_t size) {
    const int64_t end = std::min<int64_t>(last, static_cast<int64_t>(size) - 1);
    return std::max<int64_t>(0, end - first + 1);
}

// A BMP file states its size in 32 bits: "" or why this output cannot be one.
std::string CheckBmpLimit(const ReadRequest& request, const TiffFacts& facts, int64_t width, int64_t rows) {
    const bool inksToRgb = facts.Extra.Separated != 0 && !request.Raw;
    const uint32_t bits = inksToRgb ? 24 : facts.Info.biBitCount;
    const uint64_t bytes = 14 + 40 + 4ull * ColourEntries(static_cast<uint16_t>(bits)) +
                           BitmapRowStride(bits, static_cast<uint32_t>(width)) * static_cast<uint64_t>(rows);
    if (bytes <= UINT32_MAX) return "";
    return "the BMP file would hold " + std::to_string(bytes) +
           " bytes, more than the 4 GiB a BMP file can hold: read a part with --window or a smaller copy with --reduce";
}

// The plan for a window; "" or why it cannot be read.
std::string PlanWindow(const ReadRequest& request, const TiffFacts& facts, ReadPlan* plan) {
    const VortiffBitmapInfoHeader& info = facts.Info;
    const int64_t width = ClippedSpan(request.Window[0], request.Window[2], info.biWidth);
    const int64_t rows = ClippedSpan(request.Window[1], request.Window[3], info.biHeight);
    const int64_t bytes = static_cast<int64_t>(BitmapRowStride(info.biBitCount, static_cast<uint32_t>(width))) * rows;
    const std::string tooLarge = CheckBmpLimit(request, facts, width, rows);
    if (!tooLarge.empty()) return tooLarge;
    if (bytes > request.MaxMemory) {
        return "the window needs " + std::to_string(bytes) + " bytes, more than --max-memory allows";
    }
    SetTIFFWindow(request.Window[0], request.Window[1], request.Window[2], request.Window[3]);
    plan->Mode = ModeWindow;
    ExpectBands(facts, width, rows, plan);
    plan->BufferSize = static_cast<int32_t>(std::max<int64_t>(bytes, 4));
    plan->TotalRows = 0;
    return "";
}

// The plan for the whole image, in bands when it does not fit; "" or why not.
std::string PlanWhole(const ReadRequest& request, const TiffFacts& facts, ReadPlan* plan) {
    const VortiffBitmapInfoHeader& info = facts.Info;
    plan->Mode = ModeBottomUp;
    plan->TotalRows = info.biHeight;
    ExpectBands(facts, info.biWidth, info.biHeight, plan);
    const std::string tooLarge = CheckBmpLimit(request, facts, info.biWidth, info.biHeight);
    if (!tooLarge.empty()) return tooLarge;
    const bool fitsOneBuffer = facts.Status == StatusOk;
    if (fitsOneBuffer && facts.BufferSize <= request.MaxMemory) {
        plan->BufferSize = facts.BufferSize;
        return "";
    }
    if (request.Reduction != 1) {
        return "the reduced image needs " + std::to_string(facts.BitmapBytes) + " bytes, more than " +
               (fitsOneBuffer ? "--max-memory allows" : "one buffer can hold") +
               " (reduced reads cannot be banded: use a larger --reduce or a --window)";
    }
    const int64_t stride = static_cast<int64_t>(BitmapRowStride(info.biBitCount, static_cast<uint32_t>(info.biWidth)));
    // One buffer holds at most 2^31 - 1 bytes, whatever --max-memory allows.
    const int64_t budget = std::min<int64_t>(request.MaxMemory, INT32_MAX);
    const int64_t rows = std::max<int64_t>(1, budget / stride);
    plan->BufferSize = static_cast<int32_t>(rows * stride);
    return "";
}

std::string PlanRead(const ReadRequest& request, const TiffFacts& facts, ReadPlan* plan) {
    const uint16_t bits = facts.Info.biBitCount;
    if (facts.Extra.Predictor == 2 && bits < 8) {
        return "horizontal differencing cannot be undone for " + std::to_string(bits) + "-bit images";
    }
    return request.HasWindow ? PlanWindow(request, facts, plan) : PlanWhole(request, facts, plan);
}

// Runs the calls of the plan, writing each band as it comes. Returns the
// exit code.
int ConvertBands(const ReadRequest& request, ReadPlan& plan, BmpOutput* output) {
    std::vector<uint8_t> header(kHostHeaderBytes, 0);
    std::vector<uint8_t> bits(static_cast<size_t>(plan.BufferSize), 0);
    TIFFExtraInfo extra = {};
    uint32_t mode = plan.Mode;
    for (;;) {
        int32_t size = plan.BufferSize;
        const uint32_t status = ReadTIFF(request.In.c_str(), mode, request.Reduction, &size, &extra, header.data(),
                                         bits.data(), ReportProgress);
        if (status != StatusOk && status != StatusMoreToCome) {
            AbandonBmpOutput(output);
            return ReportInputStatus(request.In, status);
        }
        std::string changed = CheckBand(&plan.Expected, InfoHeaderOf(header.data()), extra);
        if (changed.empty() && status == StatusOk) changed = CheckAllRows(plan.Expected);
        if (!changed.empty()) {
            if (status == StatusMoreToCome) ReadTIFF(nullptr, 0, 1, nullptr, nullptr, nullptr, nullptr, nullptr);
            AbandonBmpOutput(output);
            return ReportFailure(request.In, changed);
        }
        if (output->TotalRows == 0) output->TotalRows = InfoHeaderOf(header.data()).biHeight;
        if (!WriteBand(output, header.data(), bits.data())) {
            if (status == StatusMoreToCome) ReadTIFF(nullptr, 0, 1, nullptr, nullptr, nullptr, nullptr, nullptr);
            AbandonBmpOutput(output);
            return ReportFailure(output->Path, "could not write the BMP file (is the disk full?)");
        }
        if (status == StatusOk) return ExitOk;
        mode = ModeNextBand;
    }
}

}  // namespace

int RunRead(const std::vector<std::string>& args) {
    ReadRequest request;
    bool help = false;
    std::string error = ParseReadRequest(args, &request, &help);
    if (help) return PrintHelp("read");
    if (!error.empty()) return ReportUsage("read", error);
    if (!request.ToStdout) {
        if (const int refused = RefuseOutputOverInput(request.In, request.Out)) return refused;
    }
    error = CheckOutputName(request);
    if (!error.empty()) return ReportUsage("read", error);

    const TiffFacts facts = QueryTiff(request.In, request.Reduction);
    // Which factors are taken is the library's to say, before it opens the file.
    if (facts.Status == StatusBadReduction) {
        return ReportUsage("read", "--reduce " + std::to_string(request.Reduction) + ": " +
                                       DescribeStatus(facts.Status).Meaning);
    }
    if (!SizeKnown(facts)) return ReportInputStatus(request.In, facts.Status);
    ReadPlan plan;
    error = PlanRead(request, facts, &plan);
    if (!error.empty()) return ReportFailure(request.In, error);

    BmpOutput output;
    output.TotalRows = plan.TotalRows;
    output.InksToRgb = facts.Extra.Separated != 0 && !request.Raw;
    output.UndoPredictor = facts.Extra.Predictor == 2;
    error = OpenBmpOutput(&output, request.Out);
    if (!error.empty()) return ReportFailure(request.Out, error);

    WatchForInterrupt();
    StartProgress("reading " + request.In, StderrIsTerminal() && !request.Quiet);
    const int exitCode = ConvertBands(request, plan, &output);
    if (exitCode != ExitOk) return exitCode;
    EndProgress();
    if (!FinishBmpOutput(&output)) {
        AbandonBmpOutput(&output);
        return ReportFailure(request.Out, "could not write the BMP file (is the disk full?)");
    }
    return ExitOk;
}
