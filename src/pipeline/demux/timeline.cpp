#include "pipeline/demux/timeline.h"

#include <algorithm>
#include <cstdlib>

namespace ombrix {
namespace {

constexpr std::int64_t kTicksPerMs = 90;

// Datagrams that overtook each other on the way bring a PCR back by a few packets' time, no more.
constexpr std::int64_t kMaxReorderMs = 100;

// The longest interval that a multiplexer should leave between two PCRs (ISO/IEC 13818-1, 2.7.2).
// A step up to this needs no other evidence; the usual step is never taken to be longer.
constexpr std::int64_t kMaxUsualPcrStepMs = 100;

// A live PCR this far from what the clock expects is not the sender's jitter.
constexpr std::int64_t kMaxLiveErrorMs = 1000;

// A unit is sent ahead of its time by what the decoder buffers, under a second except for still
// pictures (ISO/IEC 13818-1, 2.4.2.6). Broadcasts send pictures up to 1.4 s ahead of the PCR.
constexpr std::int64_t kMaxPtsLeadMs = 10000;

// A unit sent after its time could not be shown; broadcasts send none. This leaves room for a
// multiplexer that sends its sound a little late.
constexpr std::int64_t kMaxPtsLagMs = 1000;

// How far apart two PCRs of one time base may be. ISO/IEC 13818-1 asks for 0.1 s, but recordings
// space them up to 2.4 s apart; past the reach of a unit's lead, nothing ties the two together.
constexpr std::int64_t kMaxPcrIntervalMs = kMaxPtsLeadMs;

StreamTime toMs(std::int64_t position) {
    const std::int64_t roundDown = position < 0 ? kTicksPerMs - 1 : 0;
    return static_cast<StreamTime>((position - roundDown) / kTicksPerMs);
}

std::int64_t ticksAfter(std::uint32_t ticks, std::uint32_t earlier) {
    return static_cast<std::int32_t>(ticks - earlier);
}

/// Whether a unit with this time stamp could have been sent while the clock read that PCR.
bool follows(std::int64_t ptsPosition, std::int64_t pcrPosition) {
    const std::int64_t lead = ptsPosition - pcrPosition;
    return lead >= -kMaxPtsLagMs * kTicksPerMs && lead <= kMaxPtsLeadMs * kTicksPerMs;
}

bool agree(std::uint32_t pcr, std::uint32_t earlierPcr) {
    const std::int64_t step = ticksAfter(pcr, earlierPcr);
    return step >= -kMaxReorderMs * kTicksPerMs && step <= kMaxPcrIntervalMs * kTicksPerMs;
}

}  // namespace

std::int64_t Timeline::positionOf(std::uint32_t ticks) {
    if (!anchor) {
        anchor = ticks;
        anchorPosition = ticks;
    }
    return anchorPosition + ticksAfter(ticks, *anchor);
}

std::optional<StreamTime> Timeline::mapPcr(std::uint32_t ticks,
                                           std::optional<StreamTime> expected) {
    positionOf(ticks);  // the first time stamp of all anchors the timeline
    std::optional<std::int64_t> step = plausibleStep(ticks, expected);
    if (!step && suspect && agree(ticks, suspect->ticks)) {
        resolve(false);
        step = ticksAfter(ticks, *anchor);
    }
    if (!step) {
        suspect = suspectAt(ticks, expected);
        return std::nullopt;
    }
    suspect.reset();
    takePcr(ticks, anchorPosition + *step);
    return toMs(anchorPosition);
}

/// How far the PCR moves the timeline, when it belongs to the time base so far.
std::optional<std::int64_t> Timeline::plausibleStep(std::uint32_t ticks,
                                                    std::optional<StreamTime> expected) {
    const std::int64_t step = ticksAfter(ticks, *anchor);
    if (!hasPcr) {
        // Nothing to go by but the units before it, if any: they must have been sent on its time.
        if (furthestPts == kNoPts || follows(furthestPts, anchorPosition + step)) return step;
        return std::nullopt;
    }
    if (step < -kMaxReorderMs * kTicksPerMs) return std::nullopt;  // time does not run back
    if (expected) {
        // Through an outage the sender's time runs on as the clock's does.
        const std::int64_t errorMs = msAfter(toMs(anchorPosition + step), *expected);
        if (std::abs(errorMs) > kMaxLiveErrorMs) return std::nullopt;
        return step;
    }
    // A file's PCRs may be seconds apart. A long step is a gap between them when the units sent
    // meanwhile ran on to the new PCR; after a jump they still belong to the time before it.
    const bool unitsReachIt =
        furthestPts != kNoPts && furthestPts >= anchorPosition + step - kMaxPtsLagMs * kTicksPerMs;
    if (step <= kMaxUsualPcrStepMs * kTicksPerMs || unitsReachIt) return step;
    return std::nullopt;
}

Timeline::Suspect Timeline::suspectAt(std::uint32_t ticks, std::optional<StreamTime> expected) {
    const std::int64_t literal = positionOf(ticks);
    // Across a jump the times run on by the usual step, or for a live stream as the clock ran.
    const std::int64_t jump = expected ? literal - msAfter(toMs(literal), *expected) * kTicksPerMs
                                       : anchorPosition + usualPcrStep;
    return Suspect{ticks, literal, jump, expected.has_value()};
}

/// The PCR held back proved to be a time base that the stream goes on with.
void Timeline::resolve(bool unitsFollowBoth) {
    const Suspect proven = *suspect;
    suspect.reset();
    const bool isGap =
        hasPcr && !proven.isLive && proven.literalPosition > anchorPosition && unitsFollowBoth;
    takePcr(proven.ticks, !hasPcr || isGap ? proven.literalPosition : proven.jumpPosition);
    if (!isGap) furthestPts = kNoPts;  // those units belong to the time before
}

void Timeline::takePcr(std::uint32_t ticks, std::int64_t position) {
    if (hasPcr) {
        usualPcrStep = std::clamp<std::int64_t>(position - anchorPosition, 0,
                                                kMaxUsualPcrStepMs * kTicksPerMs);
    }
    hasPcr = true;
    anchor = ticks;
    anchorPosition = position;
}

StreamTime Timeline::mapPts(std::uint32_t ticks) {
    std::int64_t position = positionOf(ticks);
    if (suspect && follows(ticksAfter(ticks, suspect->ticks), 0)) {
        resolve(hasPcr && follows(position, anchorPosition));
        position = positionOf(ticks);
    }
    if (hasPcr && !follows(position, anchorPosition)) return kNoTime;
    furthestPts = std::max(furthestPts, position);
    return toMs(position);
}

}  // namespace ombrix
