/*
 * Names the deinterlacing methods that createDeinterlacer chooses between, as one-byte values.
 */
#pragma once

#include <cstdint>

namespace ombrix {

enum DeinterlaceMode : std::int8_t {
    DEINT_WEAVE = 0,
    DEINT_DISCARD = 1,
    DEINT_MEAN = 2,
    DEINT_BLEND = 3,
};

}  // namespace ombrix
