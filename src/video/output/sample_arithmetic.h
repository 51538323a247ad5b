#pragma once

#include <algorithm>
#include <cstdint>

namespace ombrix {

/// Chroma's zero: a sample of 128 has no colour.
inline constexpr int kChromaZero = 128;

inline std::uint8_t clipToByte(int value) {
    return static_cast<std::uint8_t>(std::clamp(value, 0, 255));
}

/// The upper 16 bits of a product of two 16-bit numbers, rounded towards minus infinity as the
/// vector instructions that keep them do.
inline int upperHalf(int product) {
    return product >> 16;
}

}  // namespace ombrix
