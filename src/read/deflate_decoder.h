// A zlib stream (RFC 1950 around RFC 1951's deflate) decoded over byte
// spans. Inflate takes input and output in pieces of any size, down to one
// byte each, and writes straight into the caller's output; the record keeps
// the last 32 KiB of output, since a match may reach into the output of
// earlier calls, which need not lie before the current output span.
//
// The record is trivially copyable (about 44 KiB): a copy taken between
// calls, put back later, resumes decoding from that point, so a plain copy
// serves as a note of the decoder's state.
#pragma once
#include <cstddef>
#include <cstdint>

#include "read/inflate_tables.h"
#include "tiff/byte_span.h"

constexpr uint32_t InflateWindowSize = 32768;

struct InflateRecord {
    // Input bits taken but not yet used, the next one lowest; the bits above
    // BitCount are zero. Between calls BitCount is below 8 except while a
    // code is waiting for its last bits.
    uint64_t Bits;
    uint32_t BitCount;
    uint8_t Mode;        // an InflateMode (deflate_decoder.cpp)
    uint8_t LastBlock;   // the block under way is the stream's last
    uint8_t FixedBlock;  // the block under way has the fixed codes, not the record's tables
    uint8_t Status;      // StatusOk, or the status that stopped the stream for good
    uint32_t StoredLeft;     // bytes of the stored block still to copy
    uint32_t MatchLeft;      // bytes of the match under way still to copy
    uint32_t MatchDistance;  // its distance
    // A dynamic block's header: its code counts and how far its lengths
    // have been read.
    uint16_t LitLenCount;
    uint16_t DistCount;
    uint16_t PrecodeCount;
    uint16_t LengthsRead;
    uint32_t Adler;       // Adler-32 of the output so far
    uint32_t WindowNext;  // where the next byte of output goes in Window
    uint32_t WindowHave;  // bytes of Window that hold output (up to its size)
    uint8_t Lengths[LitLenSymbols + DistSymbols];
    uint8_t PrecodeLengths[PrecodeSymbols];
    uint32_t PrecodeTable[PrecodeTableSize];
    uint32_t LitLenTable[LitLenTableSize];
    uint32_t DistTable[DistTableSize];
    uint8_t Window[InflateWindowSize];  // the last output, a ring
};

// Starts a new zlib stream.
void ResetInflate(InflateRecord& r);
// Decodes from in into out as far as both allow. Ended is 1 once the
// checksum after the last block has been read and matched; the bytes after
// it are not consumed. A damaged stream gives StatusBadCodeStream, then and
// on every later call. Bytes of out past Produced may have been written.
CodecStep Inflate(InflateRecord& r, ByteSpan in, OutSpan out);
