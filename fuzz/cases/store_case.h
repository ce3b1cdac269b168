// The writer's fuzz case: a fixed option block, then bytes that fill the
// colour table and the pixels. The options pick the depth, the size (rows
// longer than 8,192 bytes among them), bitmap header fields the writer must
// refuse, up to four parts with their modes, a part that does not match the
// open image, one file or memory fault and the progress call that answers
// stop. After every call the status must be one StoreTIFF returns, a failed
// image must leave no file, and a finished one must read back with its size.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct StoreOptions {
    uint8_t Depth = 2;      // 1, 4, 8, 24, 32 by value mod 5; 250 and above: a depth the writer refuses
    uint16_t Width = 16;    // 1 + Width mod 700, or past 8,192 bytes a row with Wide
    uint8_t Flags = 0;      // bit 0: Wide; with bit 7, bits 1-6 spoil one header field each
    uint8_t Rows = 4;       // rows of each part: 1 + Rows mod 40
    uint8_t Parts = 0;      // 1 + Parts mod 4
    uint8_t Modes = 0;      // two bits a part: bit 0 LZW, bit 1 the part ends (last part: stays open)
    uint8_t Mismatch = 0;   // bits 0-1: the part; bits 2-4: what differs
    uint8_t FaultOp = 0;    // 0: none, else a FaultOp + 1
    uint8_t FaultKind = 0;  // even: short, odd: refused
    uint16_t FaultNth = 1;
    uint8_t FaultPart = 0;  // the part before which the fault is armed
    uint16_t StopAt = 0;    // progress call that answers stop; 0: never
    uint32_t XPels = 2835;
    uint32_t YPels = 2835;
    uint8_t ClrUsed = 0;
};

constexpr size_t StoreOptionBytes = 28;

std::vector<uint8_t> EncodeStoreCase(const StoreOptions& options, const std::vector<uint8_t>& fill);
std::string RunStoreCase(const uint8_t* data, size_t size);
