// The sample stage: between a decoder's stream and row delivery, for the
// kinds whose stored samples are not the delivered pixels. 16-bit samples
// become the nearest 8-bit value, (v + 128) / 257, after their horizontal
// differencing is undone; extra samples are dropped; 2-bit values are
// widened to 4-bit indices; separate planes are interleaved. Row delivery reads the stage's delivered rows as
// it reads a decoder's stream (byte and bit source, each row starting on a
// byte), and the stage pulls the stored bytes from the decoder in pieces of
// whole pixels, so nothing of a row is buffered and any decoder feeds it.
//
// A row is units: a pixel, or for 2-bit values a stored byte of four of
// them. Between calls of the sources: UnitsLeft units of the current row are
// still stored (0: the next byte starts a row), Held[HeldAt..HeldCount) are
// delivered bytes of a unit already decoded, and PendingBits the bits of a
// delivered byte the bit source is part-way through.
#pragma once
#include <cstdint>

#include "read/decoder_table.h"
#include "tiff/image_description.h"

struct SampleStageRecord {
    uint8_t Active;       // 0: the decoder's stream is delivered as it is
    uint8_t SampleBytes;  // 1 or 2 bytes per stored sample; 0: 2-bit values
    uint8_t Kept;         // samples of a pixel delivered, the first ones
    uint8_t Undo;         // 16-bit horizontal differencing undone
    uint8_t BigEndian;    // 16-bit samples in the file's byte order
    uint8_t Planes;       // 1: samples side by side; else the kept planes, read side by side
    uint8_t Direct;       // uncompressed: converted where the strip input holds the bytes
    uint32_t UnitIn;      // stored bytes of a unit
    uint32_t UnitOut;     // delivered bytes of a unit
    uint32_t LastUnitOut; // delivered bytes of a row's last unit
    uint64_t UnitsPerRow;
    uint64_t UnitsLeft;
    uint16_t Sum[4];      // the kept samples' running sums (Undo)
    uint8_t Held[8];
    uint8_t HeldAt;
    uint8_t HeldCount;
    uint8_t PendingBits;
    uint8_t PendingBitCount;
    ByteSourceFn Inner;   // the decoder's bytes
};

// Sets up the stage for a checked kind: active when its samples need it.
// A 16-bit image differenced horizontally (LZW or Deflate) is undone here
// and its Predictor becomes 1 (what the delivered samples are); other
// predictors of 16-bit samples are status 4.
void PlanSampleStage(ImageDescription& d, SampleStageRecord& s);
// Every call starts on a row: nothing held or pending, the decoder's bytes
// under the stage.
void StartSampleStage(SampleStageRecord& s, ByteSourceFn inner, bool uncompressed);
// Row delivery's byte and bit sources over the stage (Reader.Samples).
bool TakeStagedBytes(uint8_t* dst, uint32_t n);
uint32_t ReadStagedBits(uint32_t n);
// The bytes of a stored row as the file lays it out: all samples, or one
// plane's with separate planes.
uint64_t StoredRowBytes(const ImageDescription& d);
