// The compressions whose strips worker threads decode on their own, one row
// each: the size of the worker's own decoder record, how it is made and
// reset, and the raw decoder's step over it. A worker holds nothing of the
// reader's state, so a codec is here only through its raw decoder (the shape
// of read/packbits_decoder.h). Adding one is a row in strip_codecs.cpp.
#pragma once
#include <cstdint>

#include "tiff/byte_span.h"

struct StripCodec {
    uint16_t Compression;
    uint32_t RecordBytes;
    // Makes a fresh record in RecordBytes bytes of suitably aligned memory.
    void (*Make)(void* record);
    // The record starts afresh, as at the start of a strip.
    void (*Reset)(void* record);
    CodecStep (*Step)(void* record, ByteSpan in, OutSpan out);
    // 1: once a strip's last row is decoded, the serial read steps the
    // decoder over the strip's remaining bytes with no room for output (a
    // checksum there can fail the read), so a worker does that too.
    uint8_t ReadsEnd;
    // Decoded bytes a call must need before workers start, and per worker:
    // starting and joining a thread costs as much as decoding some tens of
    // KiB of LZW, and the calling thread's copy out of a slot about as much
    // as decoding PackBits (bench/ measures both).
    uint32_t LeastBytes;
    uint32_t LeastBytesPerWorker;
};

// The row of a compression, or null when its strips are decoded on the
// calling thread alone.
const StripCodec* FindStripCodec(uint16_t compression);
