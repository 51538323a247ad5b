#pragma once

#include <cstdint>
#include <optional>

#include "pipeline/core/stream_time.h"

namespace ombrix {

/// Turns a program's time stamps (the low 32 bits of 90 kHz counts) into stream times that run on
/// evenly when the stamps wrap or jump. Until then a time is just the count in milliseconds.
class Timeline {
public:
    /// `expected` is what the clock says a live stream should be sending now. It tells an outage,
    /// during which the sender's time ran on, from a jump. A file has none.
    StreamTime mapPcr(std::uint32_t ticks, std::optional<StreamTime> expected);

    /// A stamp far from the last PCR is damaged or from the other side of a jump: it is no time.
    StreamTime mapPts(std::uint32_t ticks);

private:
    std::int64_t ticksSinceAnchor(std::uint32_t ticks);

    std::optional<std::uint32_t> anchor;  // the last PCR, or before that the first PTS
    std::int64_t anchorPosition = 0;      // its place on the even timeline, in ticks
    std::int64_t usualPcrStep = 0;
    bool hasPcr = false;
};

}  // namespace ombrix
