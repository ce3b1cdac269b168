// Everything the reader keeps in module state between calls: the input file,
// the band state of an open band read, the description, the strip input and
// the decoders. All zero at load.
#pragma once
#include <cstdint>

#include "core/progress.h"
#include "platform/file.h"
#include "read/band_checkpoints.h"
#include "read/decoder_table.h"
#include "read/deflate_decoder.h"
#include "read/deflate_strip_source.h"
#include "read/lzw_decoder.h"
#include "read/old_lzw_decoder.h"
#include "read/packbits_decoder.h"
#include "read/sample_stage.h"
#include "read/strip_input.h"
#include "read/tile_row_cache.h"
#include "tiff/image_description.h"

struct ValueCursorRecord {
    const uint8_t* Entry;  // the entry whose values are being fetched, or null
    // Value bytes already fetched from Entry; 0 means the next fetch seeks.
    // Wide enough that a table of any count never wraps it back to 0.
    uint64_t Offset;
};

// A plane's strip stream while another plane's is active (separate planes
// are decoded side by side): the strip input and the small decoder records.
// Its strip bytes and LZW table stay in place, in the plane's own buffer.
struct ParkedPlaneRecord {
    StripInputRecord Input;
    DecodedBitsRecord Decoded;
    PackBitsDecoderRecord PackBits;
};

// Planes decoded side by side at most: the colour samples of CMYK.
constexpr uint32_t MostPlanes = 4;

struct ReaderState {
    FileHandle InputFile;
    uint8_t InputOpen;
    uint8_t ReadInProgress;
    uint8_t BottomUpBands;
    // Rows are counted in 64 bits: an image may have up to 2^32 - 1 of them.
    int64_t NextBandRow;
    int64_t BandRows;
    // Row and column sub-sampling counters; signed, and the row counter 64
    // bits wide, so that a start deep inside one strip counts up from far
    // below 1 without wrapping.
    int32_t ColumnPhase;
    int64_t RowPhase;
    int64_t DecodeRow;  // the image row that row delivery decodes next
    CheckpointTable Checkpoints;
    ProgressCounters Progress;
    uint8_t* OutCursor;
    uint8_t OutBitsFree;
    ImageDescription Description;
    uint8_t LittleEndian;
    uint8_t BigTiff;  // version 43: 8-byte offsets and counts, 20-byte entries
    uint64_t FileLength;  // of the input file, read with its directory
    ValueCursorRecord ValueCursor;
    // The last ColorMap entry seen: its values are fetched once the whole
    // directory is read, as later entries would replace them.
    uint8_t ColorMapEntry[20];  // room for a BigTIFF entry
    uint8_t ColorMapPending;
    // The decoder of the image's compression, chosen as each call plans.
    const DecoderRow* Decoder;
    // A tiled file's Predictor 2, undone by the reader (read/tile_layout.h).
    uint8_t UndoDifferencing;
    TileRowCache TileCache;
    uint8_t StripBuffer[StripBufferSize];
    StripInputRecord StripInput;
    DecodedBitsRecord Decoded;
    PackBitsDecoderRecord PackBits;
    LzwDecoderRecord Lzw;
    InflateRecord Inflater;
    DeflateStageRecord DeflateStage;
    SampleStageRecord Samples;
    // Separate planes: the plane whose stream the strip input, StripInput,
    // Decoded and PackBits are now (0 with contiguous samples), how many
    // are decoded, and the chunks of each. Planes 1 to 3 have their strip
    // bytes and LZW tables below, touched only by such images.
    uint8_t Plane;
    uint8_t PlaneCount;
    uint32_t ChunksPerPlane;
    ParkedPlaneRecord Parked[MostPlanes];
    uint8_t PlaneBuffers[MostPlanes - 1][StripBufferSize];
    LzwDecoderRecord PlaneLzw[MostPlanes - 1];
    // Each plane's LZW strip: which bit order its first bytes showed
    // (read/lzw_strip_source.h), and the decoder of the old one.
    uint8_t LzwStyle[MostPlanes];
    OldLzwDecoderRecord OldLzw[MostPlanes];
    // Planes 1 to 3's inflaters and stages, as Inflater and DeflateStage
    // are plane 0's. The inflaters (44 KiB each) are allocated for a read of
    // separate Deflate planes only, so that module state keeps one.
    InflateRecord* PlaneInflaters[MostPlanes - 1];
    DeflateStageRecord PlaneDeflateStages[MostPlanes - 1];
};

extern ReaderState Reader;

// The active plane's strip bytes and LZW record.
inline uint8_t* ActiveStripBuffer() {
    return Reader.Plane == 0 ? Reader.StripBuffer : Reader.PlaneBuffers[Reader.Plane - 1];
}
inline LzwDecoderRecord& ActiveLzw() { return Reader.Plane == 0 ? Reader.Lzw : Reader.PlaneLzw[Reader.Plane - 1]; }
// The active plane's inflater and Deflate stage. A plane whose inflater
// could not be allocated has failed its read (status 3); it falls back on
// plane 0's so that nothing reads a null record.
inline InflateRecord& ActiveInflater() {
    InflateRecord* plane = Reader.Plane == 0 ? nullptr : Reader.PlaneInflaters[Reader.Plane - 1];
    return plane != nullptr ? *plane : Reader.Inflater;
}
inline DeflateStageRecord& ActiveDeflateStage() {
    return Reader.Plane == 0 ? Reader.DeflateStage : Reader.PlaneDeflateStages[Reader.Plane - 1];
}
