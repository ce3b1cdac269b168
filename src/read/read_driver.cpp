// ReadTIFF: argument and call-order checks, the directory of a new read, the
// plan of this call, the bitmap header, the rows, and the end of the call,
// which closes the file and releases the tables unless a band read stays open.
#include "read/read_driver.h"

#include "core/module_state.h"
#include "core/progress.h"
#include "platform/file.h"
#include "core/host_file_name.h"
#include "platform/memory.h"
#include "read/deflate_strip_source.h"
#include "read/directory_reader.h"
#include "read/host_bitmap_header.h"
#include "read/read_plan.h"
#include "read/reader_state.h"
#include "read/row_delivery.h"
#include "read/strip_workers.h"
#include "read/validate_description.h"
#include "tiff/tiff_codes.h"

namespace {

void CheckEntry(const ReadRequest& q, bool bandReadOpen) {
    if (q.Header == nullptr) {
        Fail(StatusCloseRequest);
        return;
    }
    if (q.Reduction > 1000 || q.Reduction < 1) Fail(StatusBadReduction);
    if (q.Mode > ModeWindow) {
        Overrule(Outranks::ModeOverReduction, StatusModeRefused);
    } else if ((q.Mode == ModeNextBand) != bandReadOpen) {
        Overrule(Outranks::ModeOverReduction, StatusWrongSequence);
    }
}

void OpenInput(const ReadRequest& q) {
    FileNameCopy name;
    if (CopyFileName(q.FileName, &name) && FileOpenRead(name.Text, &Reader.InputFile)) {
        Reader.InputOpen = 1;
    } else {
        Fail(StatusOpenFailed);
    }
}

void WriteExtraInfo(TIFFExtraInfo* extra) {
    if (extra == nullptr) return;
    const ImageDescription& d = Reader.Description;
    extra->Separated = d.Photometric == PhotometricSeparated ? 1 : 0;
    for (int i = 0; i < 4; i++) extra->DotRange[i] = TIFFDotRange{d.DotRange[i].Low, d.DotRange[i].High};
    extra->Predictor = d.Predictor;
}

void ReadDescription(const ReadRequest& q) {
    bool entryCountRead = ReadHeaderAndDirectory();
    if (StatusCode == StatusOk) ValidateDescription(q.Reduction);
    if (entryCountRead) WriteExtraInfo(q.ExtraInfo);
}

void ReleaseTables() {
    ImageDescription& d = Reader.Description;
    MemFree(d.ColorMap);
    MemFree(d.StripByteCounts);
    MemFree(d.StripOffsets);
    MemFree(d.TileByteCounts);
    MemFree(d.TileOffsets);
    d.ColorMap = nullptr;
    d.StripByteCounts = nullptr;
    d.StripOffsets = nullptr;
    d.TileByteCounts = nullptr;
    d.TileOffsets = nullptr;
    ReleaseCheckpoints();
    ReleaseDeflateStage();
    ReleaseTileCache();
}

// Whether the rows this call delivered finished the band read.
// Only asked after a successful call, whose reduction is 1 to 1,000.
bool BandReadFinished(int32_t reduction) {
    int64_t lastTopDown = Reader.Description.ImageLength / static_cast<uint32_t>(reduction > 0 ? reduction : 1);
    return Reader.NextBandRow == lastTopDown || Reader.NextBandRow < 0;
}

uint32_t EndRead(const ReadRequest& q) {
    ReaderState& r = Reader;
    if (StatusCode != StatusOk || BandReadFinished(q.Reduction)) r.ReadInProgress = 0;
    if (r.InputOpen && r.ReadInProgress == 0) {
        if (!FileClose(r.InputFile)) Fail(StatusShortTransfer);
        r.InputOpen = 0;
    }
    if (StatusCode == StatusOk && r.ReadInProgress == 0) CompleteProgress();
    if (r.ReadInProgress == 0) ReleaseTables();
    if (r.ReadInProgress == 1) return StatusMoreToCome;
    return StatusCode == StatusCloseRequest ? 0u : static_cast<uint32_t>(StatusCode);
}

}  // namespace

void AbandonRead() {
    ReaderState& r = Reader;
    if (r.InputOpen) FileClose(r.InputFile);
    r.InputOpen = 0;
    r.ReadInProgress = 0;
    ReleaseTables();
}

uint32_t RunRead(const ReadRequest& q) {
    StoredProgress = q.Progress;
    ClearStatus();
    bool bandReadOpen = Reader.ReadInProgress == 1;
    CheckEntry(q, bandReadOpen);
    if (!bandReadOpen && StatusCode == StatusOk) OpenInput(q);
    if (StatusCode == StatusOk && !bandReadOpen) ReadDescription(q);
    RowPlan plan{};
    if (StatusCode == StatusOk) PlanCall(q, plan);
    // A query of an image too large for one buffer still tells its size.
    bool sizeOnly = q.Mode == ModeQuery && StatusCode == StatusImageTooLarge;
    if (StatusCode == StatusOk || sizeOnly) {
        WriteBitmapHeader(q.Header, plan);
        if (q.Mode != ModeQuery) WriteColorTable(q.Header);
    }
    if (StatusCode == StatusOk && q.Mode != ModeQuery) DeliverRowsOnWorkers(plan);
    return EndRead(q);
}
