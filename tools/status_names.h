// Names and plain-language meanings of the library's status codes, for
// messages that a user can act on.
#pragma once
#include <cstdint>

struct StatusText {
    const char* Name;     // the code's name in the public header, e.g. "StatusOpenFailed"
    const char* Meaning;  // one line for a user; never empty
};

// Any 32-bit result of ReadTIFF or StoreTIFF; unknown codes get a generic text.
StatusText DescribeStatus(uint32_t status);
