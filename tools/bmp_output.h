// A BMP file being written band by band as the library delivers them; the
// bands come bottom-up, which is the file's own row order.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "safe_output.h"
#include "vortiff.h"

struct BmpOutput {
    std::FILE* File = nullptr;  // Safe.File
    SafeOutput Safe;
    std::string Path;
    int32_t TotalRows = 0;      // rows of the whole output image
    bool InksToRgb = false;     // four inks become 24-bit RGB
    bool UndoPredictor = false; // horizontal differencing is undone per row
    bool HeadersWritten = false;
    bool ToStdout = false;      // written straight to standard output: nothing to replace or remove
    std::vector<uint8_t> Row;   // one converted row
};

// Creates the file (a new one beside path, which replaces path only when
// finished), or takes standard output for "-"; returns "" or why it could
// not be created.
std::string OpenBmpOutput(BmpOutput* output, const std::string& path);

// Writes one band that the library delivered (header buffer with its colour
// table, and its bottom-up rows). Returns false when the file cannot take it.
bool WriteBand(BmpOutput* output, const uint8_t* header, const uint8_t* bits);

// Closes the file; returns false when the last writes failed.
bool FinishBmpOutput(BmpOutput* output);

// Closes and removes a partly written file; what path held stays.
void AbandonBmpOutput(BmpOutput* output);
