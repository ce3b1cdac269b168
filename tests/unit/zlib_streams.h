// zlib's own streams of test data, and the inflater driven over them in
// pieces, for the inflater's tests and benchmarks.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

struct ZlibSettings {
    int Level;        // 0 to 9
    int Strategy;     // Z_DEFAULT_STRATEGY, Z_FILTERED, Z_HUFFMAN_ONLY, Z_RLE, Z_FIXED
    int WindowBits;   // 8 to 15
    size_t SyncEvery; // 0, or a Z_SYNC_FLUSH (an empty stored block) after every so many bytes
};

std::vector<uint8_t> ZlibCompress(const std::vector<uint8_t>& data, const ZlibSettings& s);

// What the inflater gave over a whole stream fed in pieces.
struct InflateRun {
    std::vector<uint8_t> Output;
    size_t Consumed;
    uint8_t Status;
    uint8_t Ended;
};

// Feeds in in pieces of inPiece bytes and asks for output in pieces of
// outPiece bytes (each into a buffer of its own exact size, so that a match
// must reach across calls through the decoder's window), until the stream
// ends, fails, or neither input nor output moves. outLimit caps the output.
InflateRun InflateInPieces(const std::vector<uint8_t>& in, size_t inPiece, size_t outPiece, size_t outLimit);
