// Names and plain-language meanings of the library's status codes, for
// messages that a user can act on. A read and a store get meanings of their
// own: a message about reading a file never speaks of storing one.
#pragma once
#include <cstdint>

struct StatusText {
    const char* Name;     // the code's name in the public header, e.g. "StatusOpenFailed"
    const char* Meaning;  // one line for a user; never empty
};

enum StatusContext { ForRead, ForStore };

// Any 32-bit result of ReadTIFF or StoreTIFF; unknown codes get a generic text.
StatusText DescribeStatus(uint32_t status, StatusContext context = ForRead);
