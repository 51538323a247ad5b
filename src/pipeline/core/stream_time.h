#pragma once

#include <cmath>
#include <cstdint>

namespace ombrix {

/// A moment of the stream in milliseconds. It wraps, so compare two only by their difference.
using StreamTime = std::uint32_t;

/// The presentation time of something that has none of its own.
inline constexpr StreamTime kNoTime = 0;

/// How far `a` lies after `b`; negative when it lies before.
constexpr std::int32_t msAfter(StreamTime a, StreamTime b) {
    return static_cast<std::int32_t>(a - b);
}

/// The same for times that carry fractions of a millisecond.
inline double exactMsAfter(double a, double b) {
    return std::remainder(a - b, 0x1p32);
}

/// The nearest whole millisecond; halves go to the even neighbour.
inline StreamTime toStreamTime(double ms) {
    return static_cast<StreamTime>(std::llrint(ms));
}

}  // namespace ombrix
