// The byte spans a raw codec works over, and what one step of it did. A raw
// codec is a function over its own record, an input span and an output span;
// it knows nothing of files, strips or module state, so that it can be fed
// from any source (the strip input, a fuzzer, a worker thread).
#pragma once
#include <cstddef>
#include <cstdint>

struct ByteSpan {
    const uint8_t* Data;
    size_t Size;
};

struct OutSpan {
    uint8_t* Data;
    size_t Size;
};

struct CodecStep {
    size_t Consumed;  // input bytes taken (a codec may keep bits of the last one)
    size_t Produced;  // output bytes written
    uint8_t Status;   // StatusOk, or the status of a damaged stream
    uint8_t Ended;    // 1: the stream's own end was reached (no more output)
};
