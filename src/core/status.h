// The status of the call in progress, and the one rule for setting it: the
// first failure decides. Fail sets a status only while none is set, so a
// later failure never hides the one that stopped the work.
//
// A few later verdicts outrank what came before them. Each has a name here
// and is set only through Overrule with that name, so that this list is
// every place where a status is replaced:
#pragma once
#include <cstdint>

#include "vortiff.h"

extern uint8_t StatusCode;

enum class Outranks : uint8_t {
    // ReadTIFF: a mode the call cannot take, or one out of sequence, over a
    // bad Reduction.
    ModeOverReduction,
    // A strip table entry: of its three tests (a count that disagrees, too
    // many strips for the file, a table given twice) the last that fails.
    LastStripTableTest,
    // RowsPerStrip left out with several strips: 5 over a buffer too small.
    MissingRowsPerStrip,
    // StoreTIFF: a further part that differs from the open image, over a
    // missing image.
    PartMismatch,
    // StoreTIFF: a store mode that does not exist, or a part with another
    // compression, over what the bitmap checks found.
    StoreModeOverBitmap,
    // A store's new file that cannot be removed: 2, whatever came before,
    // since the host must know a file was left behind.
    NewFileLeftBehind,
};

// A new call starts with no status. One other place clears it: the Deflate
// stage (read/deflate_strip_source.cpp) fills ahead of the rows, keeps a
// failure met there and sets it again when the rows reach it, so the rows
// before are still delivered and the failure still decides.
inline void ClearStatus() { StatusCode = StatusOk; }
inline void Fail(uint8_t code) {
    if (StatusCode == StatusOk) StatusCode = code;
}
inline void Overrule(Outranks, uint8_t code) { StatusCode = code; }
