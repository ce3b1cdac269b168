// Writes to the writer's output file through the writer's output buffer:
// every write must move its full length, and the file must stay within what
// the systems' file positions reach. A write the system refuses may thus surface at a
// later call, with the same status.
#pragma once
#include <cstdint>

// Appends n bytes; a refused or short write sets status 2, and bytes that
// would end past LargestBigFileSize are refused unwritten with status 5 (the
// image cannot be stored at all). Returns false on either.
// Bytes already built at OutputRoom's place are taken without a copy.
bool WriteOutput(const void* bytes, uint32_t n);
// Where the next output bytes go in the buffer, with room for n of them
// (at most OutputBufferSize), flushing the buffer first when it lacks the
// room: bytes built there reach the file when WriteOutput takes them.
uint8_t* OutputRoom(uint32_t n);
// Hands the buffered bytes to the file; status 2 when they do not all go.
// The buffer is empty afterwards either way, but for an open strip built in
// place after them, which moves to its start.
bool FlushOutput();
// Appends a copy of the n bytes that the file holds at offset (those already
// written, buffered ones flushed first); status 2 when they cannot be read
// back or written.
bool AppendCopy(uint32_t offset, uint32_t n);
// Writes any buffered bytes, then n bytes at offset, inside what the file already holds.
bool RewriteOutput(uint32_t offset, const void* bytes, uint32_t n);
