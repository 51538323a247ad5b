#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <optional>

#include "pipeline/core/stream_time.h"

namespace ombrix {

/// Turns a program's time stamps (the low 32 bits of 90 kHz counts) into stream times that run on
/// evenly when the stamps wrap or jump. Until then a time is just the count in milliseconds.
///
/// A PCR that disagrees with the time base so far is held back as a suspect. It becomes the new
/// time base only when the stream goes on with it: a unit whose time stamp fits it and not the
/// time base before, or a next PCR that agrees with it. A next PCR that fits the time base before
/// makes it forgotten, and so does a unit that goes on from the units before and not from it, for
/// a run of PCRs too: a damaged PCR, or a few in a row, changes no time.
///
/// The units tell a jump too: a stream whose units go on from none of the time bases, but from each
/// other, has jumped, with or without its PCRs. It is followed on a base of its own, placed so that
/// its units come after those before, until a PCR arrives that fits where they have got to.
class Timeline {
public:
    /// `expected` is what the clock says a live stream should be sending now. It tells an outage,
    /// during which the sender's time ran on, from a jump. A file has none.
    /// Returns none for a PCR that is held back.
    std::optional<StreamTime> mapPcr(std::uint32_t ticks, std::optional<StreamTime> expected);

    /// The streams whose units are told apart: each sends its units in an order of its own.
    enum class Unit { Video, Audio };

    /// A stamp that does not belong to the time base of the PCRs is damaged, or from the other
    /// side of a jump: it is no time. `expected` is as for a PCR.
    StreamTime mapPts(std::uint32_t ticks, Unit unit,
                      std::optional<StreamTime> expected = std::nullopt);

private:
    static constexpr std::int64_t kUnknown = std::numeric_limits<std::int64_t>::min();

    /// A PCR held back.
    struct Suspect {
        std::uint32_t ticks;
        std::int64_t literalPosition;        // as if the stamps had run on through a gap
        std::optional<StreamTime> expected;  // what a live stream's clock expected then
        int pcrsInRun = 1;                   // that disagree with the time base, this one the last
        bool unitsFitBoth = false;           // units since fit the time base before as well
        bool refuted = false;                // units since fit only the time base before
        bool waitsForSound = false;          // pictures proved it, which the sound is to place
        std::array<std::int64_t, 2> leads = {kUnknown, kUnknown};  // of those, by `Unit`, in ticks
    };

    /// Which time base a unit that came after a suspect belongs to.
    enum class Fit { Neither, TimeBase, Suspect, Both };

    void anchorAtFirst(std::uint32_t ticks);
    std::int64_t positionOf(std::uint32_t ticks) const;
    bool fitsTimeBase(std::uint32_t ticks, std::optional<StreamTime> expected) const;
    Fit fitOfUnit(std::uint32_t ticks, Unit unit) const;
    bool goesOnFrom(std::int64_t position, Unit unit) const;
    std::int64_t furthestOfAll() const;
    std::int64_t reachedByUnits() const;
    void noteUnit(std::uint32_t ticks, Unit unit);
    void confirmSuspect();
    std::int64_t placeAfterUnits(const Suspect& proven) const;
    bool fitsOwnBase(std::int64_t position, Unit unit, std::optional<StreamTime> expected) const;
    std::optional<std::int64_t> unitsBaseOf(std::uint32_t ticks) const;
    bool fitsStrays(std::uint32_t ticks) const;
    void takePcrOnUnitsBase(std::uint32_t ticks, std::int64_t shift,
                            std::optional<StreamTime> expected);
    bool waitsForSound(Unit unit) const;
    void followOthersJump(std::uint32_t ticks, Unit unit);
    std::optional<std::int64_t> followStray(std::uint32_t ticks, Unit unit);
    void takePcr(std::uint32_t ticks, std::int64_t position, std::optional<StreamTime> expected,
                 bool continues);

    std::optional<std::uint32_t> anchor;         // the last PCR, or before that the first PTS
    std::int64_t anchorPosition = 0;             // its place on the even timeline, in ticks
    std::optional<StreamTime> expectedAtAnchor;  // what a live stream's clock expected then
    std::int64_t usualPcrStep = 0;  // the last step, at most the standard's interval, in ticks
    struct UnitsSent {
        std::int64_t furthest = kUnknown;      // on the timeline, since the last jump
        std::int64_t leadAtAnchor = kUnknown;  // how far they had run ahead of the last PCR
        std::int64_t shift = 0;  // of their own base over that of the PCRs, in ticks, since a jump
        std::int64_t lastStep = 0;  // by which the furthest went on last

        /// Whether a unit of theirs that leads a PCR, or what the clock expects, by `lead` leads
        /// as they led the PCRs before; where that is not known, whether it could be on time.
        bool leadFits(std::int64_t lead) const;
    };
    std::array<UnitsSent, 2> units;  // by `Unit`
    /// Units of a stream that go on from none of the bases: damaged, or the first of a new one.
    struct Stray {
        std::int64_t earliest;  // at the place that the base of the PCRs gives them
        std::int64_t furthest;
    };
    std::array<std::optional<Stray>, 2> strays;  // by `Unit`
    bool hasPcr = false;
    std::optional<Suspect> suspect;
};

}  // namespace ombrix
