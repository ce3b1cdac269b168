// Decoded file pixels into a bitmap row: the kinds whose delivered pixel is
// the file's pixel, RGB with red and blue swapped. A tile delivers its part
// of each row this way, at any column and any reduction.
#pragma once
#include <cstdint>

// Count pixels: file pixel From of Src, then every Step-th after it, to
// bitmap pixels At, At + 1, ... of Out, each of Bits bits (1, 2, 4, 8, 24
// or 32). Pixels packed into a byte are set without touching the others.
struct PixelRun {
    const uint8_t* Src;
    uint32_t From;
    uint32_t Step;
    uint32_t Count;
    uint8_t* Out;
    uint32_t At;
    uint32_t Bits;
};

void PutPixelRun(const PixelRun& run);
