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
#include "read/packbits_decoder.h"
#include "read/strip_input.h"
#include "tiff/image_description.h"

struct ValueCursorRecord {
    const uint8_t* Entry;  // the entry whose values are being fetched, or null
    // Value bytes already fetched from Entry; 0 means the next fetch seeks.
    // Wide enough that a table of any count never wraps it back to 0.
    uint64_t Offset;
};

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
    uint64_t FileLength;  // of the input file, read with its directory
    ValueCursorRecord ValueCursor;
    // The last ColorMap entry seen: its values are fetched once the whole
    // directory is read, as later entries would replace them.
    uint8_t ColorMapEntry[12];
    uint8_t ColorMapPending;
    // The decoder of the image's compression, chosen as each call plans.
    const DecoderRow* Decoder;
    uint8_t StripBuffer[StripBufferSize];
    StripInputRecord StripInput;
    DecodedBitsRecord Decoded;
    PackBitsDecoderRecord PackBits;
    LzwDecoderRecord Lzw;
    InflateRecord Inflater;
    DeflateStageRecord DeflateStage;
};

extern ReaderState Reader;
