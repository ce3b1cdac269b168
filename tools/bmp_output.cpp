#include "bmp_output.h"

#include <cstring>

#include "bmp_file.h"
#include "host_os.h"
#include "pixel_rows.h"
#include "tiff_query.h"

namespace {

bool WriteBytes(std::FILE* file, const uint8_t* bytes, size_t count) {
    return std::fwrite(bytes, 1, count, file) == count;
}

uint16_t OutputBits(const BmpOutput& output, uint16_t bitCount) { return output.InksToRgb ? 24 : bitCount; }

bool WriteHeaders(BmpOutput* output, const VortiffBitmapInfoHeader& info, const uint8_t* header) {
    const uint16_t bits = OutputBits(*output, info.biBitCount);
    const std::vector<uint8_t> headers = BmpFileHeaders(info.biWidth, output->TotalRows, bits, info.biXPelsPerMeter,
                                                        info.biYPelsPerMeter, header + 40, ColourEntries(bits));
    output->HeadersWritten = true;
    return WriteBytes(output->File, headers.data(), headers.size());
}

}  // namespace

std::string OpenBmpOutput(BmpOutput* output, const std::string& path) {
    output->Path = path;
    if (path == "-") {
        SetStdoutBinary();
        output->ToStdout = true;
        output->File = stdout;
        output->Path = "standard output";
        return "";
    }
    const std::string error = OpenSafeOutput(path, &output->Safe);
    output->File = output->Safe.File;
    return error;
}

bool WriteBand(BmpOutput* output, const uint8_t* header, const uint8_t* bits) {
    const VortiffBitmapInfoHeader info = InfoHeaderOf(header);
    if (!output->HeadersWritten && !WriteHeaders(output, info, header)) return false;
    const size_t inStride = static_cast<size_t>(BitmapRowStride(info.biBitCount, static_cast<uint32_t>(info.biWidth)));
    const size_t outStride =
        static_cast<size_t>(BitmapRowStride(OutputBits(*output, info.biBitCount), static_cast<uint32_t>(info.biWidth)));
    output->Row.assign(inStride > outStride ? inStride : outStride, 0);
    for (int32_t y = 0; y < info.biHeight; ++y) {
        uint8_t* row = output->Row.data();
        std::memcpy(row, bits + static_cast<size_t>(y) * inStride, inStride);
        if (output->UndoPredictor) UndoDifferencing(row, info.biWidth, info.biBitCount);
        if (output->InksToRgb) {
            // In place is safe: pixel x's three output bytes lie at or before its four input bytes.
            InksToRgb(row, row, info.biWidth);
            std::memset(row + 3 * static_cast<size_t>(info.biWidth), 0, outStride - 3 * static_cast<size_t>(info.biWidth));
        }
        if (!WriteBytes(output->File, row, outStride)) return false;
    }
    return true;
}

bool FinishBmpOutput(BmpOutput* output) {
    if (output->ToStdout) return std::fflush(stdout) == 0 && !std::ferror(stdout);
    output->File = nullptr;
    return CommitSafeOutput(&output->Safe);
}

void AbandonBmpOutput(BmpOutput* output) {
    // What went to standard output is gone; the reader sees it end short.
    if (output->ToStdout) {
        std::fflush(stdout);
        return;
    }
    output->File = nullptr;
    DiscardSafeOutput(&output->Safe);
}
