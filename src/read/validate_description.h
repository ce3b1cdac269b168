// Defaults and acceptance of a freshly read description: after it succeeds
// the image is one of the kinds the reader delivers, with a colour map where
// the kind needs one and a byte count for every strip.
#pragma once
#include <cstdint>

void ValidateDescription(int32_t reduction);
