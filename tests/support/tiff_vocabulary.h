// The TIFF numbers for tests that build or take apart files, in the
// library's own names (tags, field types, compressions, photometric and
// other values), so that a test says TagImageWidth where the file holds 256.
// Only this one header of the library's sources is shared with the tests: it
// holds numbers of the format, nothing of the library's workings.
#pragma once
#include <cstdint>

#include "../../src/tiff/tiff_codes.h"

// Numbers the tests write and the library has no name for: it reads no
// ASCII field and passes over these tags.
constexpr uint16_t TypeAscii = 2;
constexpr uint16_t TagNewSubfileType = 254;
constexpr uint16_t TagImageDescription = 270;
