// StoreTIFF: checks the bitmap, describes the image, creates the file, passes
// every row through the open strip into strips, and once the image is complete
// writes the value block, the directory and the final header. A multi-part
// image keeps the new file and the writer's state open between calls; the
// target changes only when the image is complete (output_target.h).
#include "write/write_driver.h"

#include "core/module_state.h"
#include "core/progress.h"
#include "platform/file.h"
#include "tiff/little_endian.h"
#include "write/bitmap_header.h"
#include "write/big_tiff.h"
#include "write/bitmap_layout.h"
#include "write/convert_row.h"
#include "write/describe_bitmap.h"
#include "write/directory_output.h"
#include "write/encoder_table.h"
#include "write/output_file.h"
#include "write/output_target.h"
#include "write/strip_output.h"
#include "write/value_block.h"
#include "write/writer_state.h"

namespace {

// The compression a mode asks for; 0 for a mode that does not exist.
uint16_t CompressionOfMode(uint8_t mode) {
    const EncoderRow* encoder = FindEncoderForMode(mode);
    return encoder != nullptr ? encoder->Compression : 0;
}

void CheckHeader(const BitmapHeader& header) {
    if (!KnownHeaderSize(header)) Fail(StatusMalformed);
    if (header.Planes != 1 || header.Compression != 0 || !SizeImageFits(header)) Fail(StatusMalformed);
}

void DescribeNewImage(const BitmapHeader& header, const StoreRequest& request) {
    DescribeBitmap(header, request.ExtraInfo);
    const EncoderRow* encoder = FindEncoderForMode(request.Mode);
    if (encoder == nullptr) Overrule(Outranks::StoreModeOverBitmap, StatusBadStoreMode);
    Writer.Encoder = encoder;
    Writer.Description.Compression = encoder != nullptr ? encoder->Compression : 0;
}

void CheckFurtherPart(const BitmapHeader& header, uint8_t mode) {
    CheckPart(header);
    if (CompressionOfMode(mode) != Writer.Description.Compression) {
        Overrule(Outranks::StoreModeOverBitmap, StatusBadStoreMode);
    }
}

void StartImage() {
    WriterState& w = Writer;
    w.BytesWritten = 0;
    w.StripStart = 0;
    w.BufferFill = 0;
    w.Description.RowsPerStrip = w.LongRows ? 1 : RawStripSize / static_cast<uint32_t>(w.Layout.RowBytes);
    w.Description.StripCount = 0;
    if (w.Encoder->StartImage != nullptr) w.Encoder->StartImage();
}

void CreateOutput(const char* fileName) {
    OpenOutput(fileName);
    if (StatusCode != StatusOk) return;
    // Until the directory is written, the header points at no directory.
    StoreLe32(HeaderTemplate + 4, 0);
    WriteOutput(HeaderTemplate, HeaderSize);
    Writer.DataStart = HeaderSize;
    PlaceStrip();
}

// The file runs top-down; PlanRows set where the top row lies and which way to step.
void StoreRows(const uint8_t* bits, int32_t height) {
    BitmapLayout& layout = Writer.Layout;
    for (int32_t row = 0; row < height && StatusCode == StatusOk; row++) {
        ConvertRow(bits + layout.NextRowOffset);
        if (Writer.LongRows && StatusCode == StatusOk) EndLongRow();
        layout.NextRowOffset += layout.RowStep;
        if (StatusCode == StatusOk) StepProgress(Writer.Progress, 1);
    }
}

void RewriteHeader(uint32_t directoryOffset) {
    StoreLe32(HeaderTemplate + 4, directoryOffset);
    RewriteOutput(0, HeaderTemplate, HeaderSize);
}

void FinishClassic(const uint8_t* header) {
    WriterState& w = Writer;
    WriteValueBlock(header, w.Layout.PaletteCount);
    uint64_t directoryOffset = 0;
    if (StatusCode == StatusOk) FlushOutput();
    if (StatusCode == StatusOk && !FilePosition(w.OutputFile, &directoryOffset)) Fail(StatusShortTransfer);
    if (StatusCode == StatusOk && directoryOffset > LargestFileSize) Fail(StatusMalformed);
    // A classic file ends below 4 GiB, so every offset in it fits 32 bits.
    if (StatusCode == StatusOk) WriteDirectory(static_cast<uint32_t>(w.DataStart + w.BytesWritten));
    if (StatusCode == StatusOk) RewriteHeader(static_cast<uint32_t>(directoryOffset));
}

void FinishImage(const uint8_t* header) {
    WriterState& w = Writer;
    if (w.BufferFill > 0) WriteStrip();
    if (StatusCode != StatusOk) return;
    // Every file that 32-bit offsets can address stays a classic one.
    if (w.FileEnd + TailBytes(w.Description.StripCount) <= ClassicFileLimit) {
        FinishClassic(header);
    } else {
        FinishBigTiff(header);
    }
}

// Ends the output unless the image stays open: a complete image takes the
// target's place, anything else is removed. The strip list is released.
// The completion call comes last, so that a close or rename the system
// refuses is a failure the host never sees as finished.
void EndCall() {
    WriterState& w = Writer;
    w.PartOpen = StatusCode == StatusMoreToCome ? 1 : 0;
    if (!w.PartOpen) {
        if (w.OutputOpen && StatusCode == StatusOk) CommitOutput();
        if (w.OutputOpen) DiscardOutput();
        ReleaseStripList();
    }
    if (StatusCode == StatusOk || StatusCode == StatusMoreToCome) CompleteProgress();
}

void StoreImage(const StoreRequest& request, bool openAtEntry) {
    BitmapHeader header = LoadBitmapHeader(request.Header);
    CheckHeader(header);
    if (StatusCode == StatusOk && !openAtEntry) DescribeNewImage(header, request);
    if (StatusCode == StatusOk && openAtEntry) CheckFurtherPart(header, request.Mode);
    if (StatusCode == StatusOk) MeasureBitmap(header);
    if (StatusCode == StatusOk && !openAtEntry) StartImage();
    if (StatusCode == StatusOk) CheckStripBudget(header, openAtEntry);
    if (StatusCode == StatusOk) CheckFileBudget(header, openAtEntry);
    if (StatusCode == StatusOk) {
        Writer.Progress.ProgressTotal = header.Height;
        Writer.Progress.ProgressDone = 0;
        PlanRows(header);
    }
    if (StatusCode == StatusOk && !openAtEntry) CreateOutput(request.FileName);
    if (StatusCode == StatusOk && openAtEntry) Writer.Description.ImageLength += static_cast<uint32_t>(header.Height);
    if (StatusCode == StatusOk) StoreRows(request.Bits, header.Height);
    // A part's bytes are in the file when its call returns.
    if (StatusCode == StatusOk && request.Mode >= KeepOpenModes) FlushOutput();
    // No failure, but the call's result all the same.
    if (StatusCode == StatusOk && request.Mode >= KeepOpenModes) Fail(StatusMoreToCome);
    if (StatusCode == StatusOk) FinishImage(request.Header);
}

}  // namespace

void AbandonStore() {
    if (Writer.OutputOpen) {
        FileClose(Writer.OutputFile);
        FileDeleteNew(Writer.Place);
        FileReleasePlace(&Writer.Place);
    }
    Writer.OutputOpen = 0;
    Writer.PartOpen = 0;
    ReleaseStripList();
}

uint32_t RunStore(const StoreRequest& request) {
    StoredProgress = request.Progress;
    ClearStatus();
    bool openAtEntry = Writer.PartOpen != 0;
    if (request.Header == nullptr) {
        Fail(StatusCloseRequest);
    } else {
        StoreImage(request, openAtEntry);
    }
    EndCall();
    return StatusCode == StatusCloseRequest ? 0u : StatusCode;
}
