// Read-ahead for the file being read: the reader takes its strips in pieces
// of a few kilobytes and its directory values a few bytes at a time, so the
// file layer fetches larger blocks and serves those small reads from memory.
// It keeps the logical file position exactly as unbuffered reads would.
#pragma once
#include <cstdint>

#include "platform/file.h"

// Streams of one file read in turn, each with a block of its own.
constexpr uint32_t ReadAheadStreams = 4;

// Starts buffering reads of file (a file just opened for reading), on
// stream 0.
void ReadAheadAttach(FileHandle file);
// Stops buffering file, if it is the buffered one.
void ReadAheadDetach(FileHandle file);
bool ReadAheadOwns(FileHandle file);
// Makes stream's block the one every call uses, at its own position; a
// block not yet used has none until a seek gives it one.
void ReadAheadSelect(uint32_t stream);
// The buffered forms of read, seek and position.
bool ReadAheadRead(void* dst, uint32_t n, uint32_t* got);
bool ReadAheadSeek(uint64_t offset);
// The buffered form of FileReadStrided: what the block holds is copied, and
// the rest goes from the file straight into the pieces when they are long
// enough for that to pay.
bool ReadAheadReadStrided(const StridedPieces& pieces, uint32_t n, uint32_t* got);
// Up to n of the next bytes, as many as the block holds, into dst (passed
// over when dst is null); returns how many.
uint32_t ReadAheadTake(void* dst, uint32_t n);
// Bytes of the block after the logical position.
uint32_t ReadAheadHeld();
// The reader reads no further than offset end before it next seeks past the
// block: a fetch stops there.
void ReadAheadExpect(uint64_t end);
// What the block holds from the logical position on, at most n bytes, at
// *data; and the first k of them taken (k at most what the view showed).
uint32_t ReadAheadView(const uint8_t** data, uint32_t n);
void ReadAheadSkip(uint32_t k);
bool ReadAheadPosition(uint64_t* offset);
// Whether the logical position is the end of the file, as the last block
// fetched showed it (false when that is not known).
bool ReadAheadAtEnd();
