// The set-once rule of directory fields: a field that still holds its
// not-given value takes the fetched value (truncated to its width); the
// value must then equal the field at full width and differ from not-given,
// else status 1. So a tag may repeat only with the same value, and two tags
// that feed one field (counts that must agree) are checked either way round.
// Values are compared at 64 bits, so a BigTIFF value past 32 bits is too
// wide for every field.
#pragma once
#include <cstdint>

#include "core/module_state.h"

template <typename Field>
inline void SetOnce(Field& field, Field notGiven, uint64_t value) {
    if (field == notGiven) field = static_cast<Field>(value);
    if (value != static_cast<uint64_t>(field) || value == static_cast<uint64_t>(notGiven)) {
        Fail(StatusFieldConflict);
    }
}
