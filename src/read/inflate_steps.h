// What the inflater's parts share: where a call is in its two spans, the
// decoding modes, and the history that matches copy from.
#pragma once
#include <cstddef>
#include <cstdint>

#include "read/deflate_decoder.h"

// A call's position in its spans. The output from Unfolded to Out is not yet
// in the record's window nor in its checksum; a match reaching further back
// than Unfolded continues in the window.
struct InflateCursor {
    const uint8_t* InBegin;
    const uint8_t* In;
    const uint8_t* InEnd;
    uint8_t* Out;
    uint8_t* OutEnd;
    uint8_t* Unfolded;
};

enum InflateMode : uint8_t {
    ModeHeader,          // the two zlib header bytes
    ModeBlockHeader,     // a block's three header bits
    ModeStoredLengths,   // a stored block's LEN and NLEN
    ModeStoredCopy,      // its bytes
    ModeTableCounts,     // a dynamic block's HLIT, HDIST and HCLEN
    ModePrecodeLengths,  // the code-length code's lengths
    ModeCodeLengths,     // the literal/length and distance code lengths
    ModeSymbols,         // literals and lengths of a compressed block
    ModeDistance,        // the distance of a match whose length is read
    ModeMatch,           // the bytes of a match still to copy
    ModeTrailer,         // the Adler-32 after the last block
    ModeDone,
    ModeFailed,
};

inline size_t InputLeft(const InflateCursor& c) { return static_cast<size_t>(c.InEnd - c.In); }
inline size_t OutputLeft(const InflateCursor& c) { return static_cast<size_t>(c.OutEnd - c.Out); }
inline size_t UnfoldedBytes(const InflateCursor& c) { return static_cast<size_t>(c.Out - c.Unfolded); }

// Whether a match at distance dist reaches only output produced so far.
inline bool DistanceInHistory(const InflateRecord& r, const InflateCursor& c, uint32_t dist) {
    return dist <= UnfoldedBytes(c) + r.WindowHave;
}

// The tables of the block under way.
inline const uint32_t* LitLenTableOf(const InflateRecord& r) {
    return r.FixedBlock ? FixedLitLenTable() : r.LitLenTable;
}
inline const uint32_t* DistTableOf(const InflateRecord& r) { return r.FixedBlock ? FixedDistTable() : r.DistTable; }

// The mode after a block's end.
inline uint8_t ModeAfterBlock(const InflateRecord& r) { return r.LastBlock ? ModeTrailer : ModeBlockHeader; }

// Writes len bytes (at most the output left) of a match at distance dist
// that DistanceInHistory allows, one at a time, from the window first where
// the match begins before Unfolded.
void CopyMatchFromHistory(InflateRecord& r, InflateCursor& c, uint32_t dist, uint32_t len);
// Adds the unfolded output to the checksum and to the window.
void FoldOutput(InflateRecord& r, InflateCursor& c);
// Adds it to the checksum only: at the stream's end, where no match follows.
void FoldChecksum(InflateRecord& r, InflateCursor& c);

// Decodes symbols while the spans leave room for the widest symbol and
// match; the record's mode changes only at a block's end or a failure.
// Returns without decoding when the spans are too short.
void InflateFast(InflateRecord& r, InflateCursor& c);
