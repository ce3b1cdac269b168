// Takes option values from the front of a fuzz input. Once the input is used
// up every value is 0, so any input, the empty one included, is a valid case.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

class FuzzInput {
public:
    FuzzInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
    uint16_t Word() { return static_cast<uint16_t>(Byte() | Byte() << 8); }
    uint32_t Long() { return Word() | static_cast<uint32_t>(Word()) << 16; }
    // A value below n (n > 0).
    uint32_t Below(uint32_t n) { return Long() % n; }
    // The fixed-size option block of a case: always exactly n bytes, zero
    // padded, so that mutating an option never shifts the payload behind it.
    std::vector<uint8_t> Block(size_t n);
    // Everything not yet taken.
    std::vector<uint8_t> Rest();

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};
