#pragma once

#include <cstdint>
#include <limits>
#include <optional>

#include "pipeline/core/stream_time.h"

namespace ombrix {

/// Turns a program's time stamps (the low 32 bits of 90 kHz counts) into stream times that run on
/// evenly when the stamps wrap or jump. Until then a time is just the count in milliseconds.
///
/// A PCR that disagrees with the time stamps before it is held back: the next time stamp tells a
/// jump, which the times step over, from a damaged PCR, which is forgotten.
class Timeline {
public:
    /// `expected` is what the clock says a live stream should be sending now. It tells an outage,
    /// during which the sender's time ran on, from a jump. A file has none.
    /// Returns none for a PCR that is held back.
    std::optional<StreamTime> mapPcr(std::uint32_t ticks, std::optional<StreamTime> expected);

    /// A stamp that does not belong to the time base of the PCRs is damaged, or from the other
    /// side of a jump: it is no time.
    StreamTime mapPts(std::uint32_t ticks);

private:
    /// A PCR held back, and where it goes on the even timeline if it proves to be a jump.
    struct Suspect {
        std::uint32_t ticks;
        std::int64_t literalPosition;  // as if the stamps had run on through a gap
        std::int64_t jumpPosition;
        bool isLive;
    };

    std::int64_t positionOf(std::uint32_t ticks);
    std::optional<std::int64_t> plausibleStep(std::uint32_t ticks,
                                              std::optional<StreamTime> expected);
    Suspect suspectAt(std::uint32_t ticks, std::optional<StreamTime> expected);
    void resolve(bool followedByItsOwnBase);
    void takePcr(std::uint32_t ticks, std::int64_t position);

    static constexpr std::int64_t kNoPts = std::numeric_limits<std::int64_t>::min();

    std::optional<std::uint32_t> anchor;  // the last PCR, or before that the first PTS
    std::int64_t anchorPosition = 0;      // its place on the even timeline, in ticks
    std::int64_t usualPcrStep = 0;
    std::int64_t furthestPts = kNoPts;  // on the timeline, since the last jump
    bool hasPcr = false;
    std::optional<Suspect> suspect;
};

}  // namespace ombrix
