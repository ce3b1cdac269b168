// Undoing horizontal differencing (Predictor 2) in one decoded row: each
// sample is stored as its difference from the same sample of the pixel to
// its left, modulo its size. Samples of 1, 2, 4 and 8 bits (16-bit ones are
// undone by the sample stage as they are reduced, read/sample_stage.h).
#pragma once
#include <cstdint>

struct DifferencedRow {
    uint8_t* Bytes;
    uint32_t Pixels;      // from the row's first pixel, where the sums start
    uint32_t Samples;     // per pixel
    uint32_t SampleBits;
};

void UndoDifferencing(const DifferencedRow& row);
