#include "read/plane_streams.h"

#include "core/module_state.h"
#include "platform/file.h"
#include "read/chunk_map.h"
#include "read/reader_state.h"
#include "read/strip_input.h"

namespace {

void Park(uint32_t p) {
    ReaderState& r = Reader;
    r.Parked[p] = ParkedPlaneRecord{r.StripInput, r.Decoded, r.PackBits};
}

void Unpark(uint32_t p) {
    ReaderState& r = Reader;
    r.StripInput = r.Parked[p].Input;
    r.Decoded = r.Parked[p].Decoded;
    r.PackBits = r.Parked[p].PackBits;
    r.Plane = static_cast<uint8_t>(p);
    FileUseStream(r.InputFile, p);
}

// The file where the active plane's open strip goes on, through the
// plane's own read-ahead block, where it mostly lies already; nothing when
// its bytes are all loaded or no strip is open (the next one seeks as it
// opens).
void SeekActivePlane() {
    const StripInputRecord& in = Reader.StripInput;
    if (in.NextStrip == 0 || in.StripRemaining == 0 || in.NextStrip > ChunkCount()) return;
    const uint64_t end = ChunkOffset(in.NextStrip - 1) + ChunkByteCount(in.NextStrip - 1);
    const uint64_t at = end - in.StripRemaining;
    if (!SeekStripOffset(at)) Fail(StatusShortTransfer);
}

}  // namespace

void PlanPlanes(const ImageDescription& d) {
    ReaderState& r = Reader;
    r.Plane = 0;
    FileUseStream(r.InputFile, 0);
    r.PlaneCount = 1;
    r.ChunksPerPlane = TableCount();
    if (d.PlanarConfiguration != 2 || d.SamplesPerPixel == 1) return;
    const uint32_t kept = d.DeliveredBits == 32 ? 4 : (d.DeliveredBits == 24 ? 3 : 1);
    r.PlaneCount = static_cast<uint8_t>(kept);
    // A plane's chunks: its rows of tiles, or its strips (RowsPerStrip is
    // resolved to at least 1 and at most the image's length).
    const uint32_t rows = ImageIsTiled() ? d.TileLength : d.RowsPerStrip;
    const uint64_t down = (static_cast<uint64_t>(d.ImageLength) + rows - 1) / rows;
    const uint64_t chunks = ImageIsTiled() ? down * TilesAcross() : down;
    r.ChunksPerPlane = chunks < UINT32_MAX ? static_cast<uint32_t>(chunks) : UINT32_MAX;
}

void SwitchPlane(uint32_t p) {
    if (p == Reader.Plane) return;
    Park(Reader.Plane);
    Unpark(p);
    SeekActivePlane();
}

void StartPlanesAtStrip(uint32_t strip) {
    ReaderState& r = Reader;
    for (uint32_t p = r.PlaneCount; p-- > 1;) {
        r.Plane = static_cast<uint8_t>(p);
        StartAtStrip(strip);
        Park(p);
    }
    r.Plane = 0;
    FileUseStream(r.InputFile, 0);
    StartAtStrip(strip);
}

bool OpenPlanesAtRow(uint32_t strip, uint32_t rowsAbove, uint64_t skip) {
    ReaderState& r = Reader;
    if (skip > UINT32_MAX) return false;
    for (uint32_t p = 0; p < r.PlaneCount; p++) {
        r.Plane = static_cast<uint8_t>(p);
        const bool fits = strip < ChunkCount() && skip <= ChunkByteCount(strip) && ChunkOffset(strip) <= UINT32_MAX - skip;
        r.Plane = 0;
        if (!fits) return false;
    }
    for (uint32_t p = r.PlaneCount; p-- > 1;) {
        r.Plane = static_cast<uint8_t>(p);
        FileUseStream(r.InputFile, p);
        OpenStripAt(strip, static_cast<uint32_t>(skip), rowsAbove);
        Park(p);
    }
    r.Plane = 0;
    FileUseStream(r.InputFile, 0);
    OpenStripAt(strip, static_cast<uint32_t>(skip), rowsAbove);
    return true;
}

void BeginOtherPlaneRows() {
    for (uint32_t p = 1; p < Reader.PlaneCount && StatusCode == StatusOk; p++) {
        SwitchPlane(p);
        BeginFileRow();
    }
    SwitchPlane(0);
}
