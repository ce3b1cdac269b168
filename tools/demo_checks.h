// The demo's read-back checks: a stored picture read whole, in bands both
// ways, reduced and through a window, each compared pixel by pixel.
#pragma once
#include <string>

#include "test_picture.h"

#include <cstdint>

// Reads path back whole, bottom-up, into a bitmap of picture's shape;
// returns the status.
uint32_t ReadWhole(const std::string& path, const HostBitmap& picture, HostBitmap* whole);

// Compares whole (from ReadWhole) with picture, then reads path in bands
// both ways, reduced and through a window. Returns "OK" or the first
// mismatch, e.g. "bands top-down: row 3 column 7 is 0x1f, expected 0x20".
std::string CheckReadBack(const std::string& path, const HostBitmap& picture, const HostBitmap& whole);
