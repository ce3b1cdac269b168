// The reader's fuzz case: a fixed block of options, then a TIFF file. The
// options pick the mode, Reduction, the buffer size (exact, one byte short,
// one row, 0, negative, ...), the window, the progress call that answers
// stop, how an open band read goes on (further bands, a refused call or a
// close request), one file, memory or thread fault, and whether strips
// are decoded on worker threads. Every buffer handed to the
// reader is a heap block of exactly the size the call is told.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct ReadOptions {
    uint8_t Mode = 1;          // see ModeFromOption
    uint8_t Reduction = 0;     // below 160: 1, else one of a few edge values
    uint8_t BufferChoice = 0;  // 0: exactly what the call needs; see BufferFor
    uint16_t BufferValue = 0;
    uint16_t Window[4] = {0, 0, 0xFFFF, 0xFFFF};  // first column, first row, last column, last row
    uint16_t StopAt = 0;       // progress call that answers stop; 0: never
    uint8_t BandPlan = 0;      // bits 0-1: band buffers; bits 2-4: band that ends early; bit 5: end by a refused call
    uint8_t FaultOp = 0;       // 0: none, else a FaultOp + 1
    uint8_t FaultKind = 0;     // even: short, odd: refused
    uint16_t FaultNth = 1;
    uint8_t Workers = 0;       // strip worker threads: 1 forced on, 2 forced off, else as the library decides
};

constexpr size_t ReadOptionBytes = 22;

std::vector<uint8_t> EncodeReadCase(const ReadOptions& options, const std::vector<uint8_t>& file);
// Runs the case; "" when every rule held, else the first one broken.
std::string RunReadCase(const uint8_t* data, size_t size);
