// The round-trip fuzz case: a valid bitmap of any depth and size, stored in
// one to four parts, uncompressed or LZW, must read back to the same pixels,
// colour table and resolution: whole (either mode, any Reduction), in bands
// from the top or the bottom, or through a window. Pad bits and bytes of the
// stored bitmap are garbage; those the reader delivers must be 0.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct RoundTripOptions {
    uint8_t Depth = 2;      // 1, 4, 8, 24, 32 by value mod 5
    uint16_t Width = 10;    // 1 + Width mod 300, or a row past 8,192 bytes with Wide
    uint8_t Height = 9;     // 1 + Height mod 60
    uint8_t Flags = 0;      // bit 0: Wide; bit 1: LZW; bits 2-3: parts - 1; bits 4-5: header size; bit 6: negative resolutions
    uint8_t Cuts = 0;       // where the parts begin
    uint8_t ReadStyle = 0;  // by value mod 6: whole mode 1, whole mode 2, top-down bands, bottom-up bands, window, reduced
    uint8_t Band = 0;       // band rows - 1, or Reduction - 2, mod 16
    uint8_t Spare = 0;      // bytes of the band buffer beyond its whole rows (mod the row stride)
    uint8_t Window[4] = {};  // first column, first row, last column, last row, as shares of 255
    uint16_t XPels = 0;
    uint8_t YPels = 0;
    uint8_t Seed = 0;       // varies the garbage in pad bits and bytes
};

constexpr size_t RoundTripOptionBytes = 17;

std::vector<uint8_t> EncodeRoundTripCase(const RoundTripOptions& options, const std::vector<uint8_t>& fill);
std::string RunRoundTripCase(const uint8_t* data, size_t size);
