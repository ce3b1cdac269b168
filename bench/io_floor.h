// The operating system's own pace for a case's file, with plain POSIX calls
// and nothing else: the floors that stores and reads are measured against.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Chunk of the write floor's writes.
constexpr size_t FloorWriteChunk = 64 * 1024;

// The whole file's bytes; empty when it cannot be read.
std::vector<uint8_t> FileBytes(const std::string& path);

// Size of the file, or 0 when it cannot be examined.
size_t FileSize(const std::string& path);

// Creates path afresh (it must not exist) and writes bytes in chunks of
// FloorWriteChunk; false on any failure.
bool WriteFloorOnce(const std::string& path, const std::vector<uint8_t>& bytes);

// The least a safe save does with the same bytes: creates temporary afresh
// (it must not exist), writes bytes in chunks of FloorWriteChunk, forces
// them to the disk (fsync) and renames the file to target, as a store that
// keeps the old file until the new one is complete must; false on any
// failure.
bool SyncedWriteFloorOnce(const std::string& temporary, const std::string& target, const std::vector<uint8_t>& bytes);

// Reads the file with read calls into buffer until its end or until
// capacity bytes came (size the buffer with FileSize); false on a failure.
bool ReadFloorOnce(const std::string& path, uint8_t* buffer, size_t capacity);
