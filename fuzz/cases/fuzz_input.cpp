#include "fuzz_input.h"

std::vector<uint8_t> FuzzInput::Block(size_t n) {
    std::vector<uint8_t> block(n, 0);
    for (size_t i = 0; i < n && at_ < size_; i++) block[i] = data_[at_++];
    return block;
}

std::vector<uint8_t> FuzzInput::Rest() {
    std::vector<uint8_t> rest(data_ + (at_ < size_ ? at_ : size_), data_ + size_);
    at_ = size_;
    return rest;
}
