#include "case_checks.h"

#include "platform/faults.h"

namespace {

bool InList(uint32_t v, std::initializer_list<uint32_t> list) {
    for (uint32_t x : list) {
        if (x == v) return true;
    }
    return false;
}

}  // namespace

bool IsReadResult(uint32_t result) {
    return InList(result, {0, 1, 2, 3, 4, 5, 6, 7, 10, 11, 12, 13, 14, 17, 18, 19, 20, 30, 100});
}

bool IsStoreResult(uint32_t result) { return InList(result, {0, 2, 3, 5, 10, 15, 16, 30, 100}); }

std::string LeftOpen(const std::string& when) {
    if (OpenFileCount() != 0) return when + ": " + std::to_string(OpenFileCount()) + " file(s) left open";
    if (LiveBlockCount() != 0) return when + ": " + std::to_string(LiveBlockCount()) + " memory block(s) left";
    if (LiveThreadCount() != 0) return when + ": " + std::to_string(LiveThreadCount()) + " thread(s) left running";
    return "";
}

uint32_t TableEntries(uint32_t bitCount) { return bitCount <= 8 ? 1u << bitCount : 0; }
