#include "pipeline/demux/timeline.h"

#include <algorithm>
#include <cstdlib>

namespace ombrix {
namespace {

constexpr std::int64_t kTicksPerMs = 90;
constexpr std::int64_t kMaxReorderMs = 100;       // datagrams that overtook each other
constexpr std::int64_t kMaxUsualPcrStepMs = 100;  // ISO/IEC 13818-1, 2.7.2
constexpr std::int64_t kMaxFileGapMs = 2000;
constexpr std::int64_t kMaxLiveErrorMs = 1000;
constexpr std::int64_t kMaxPtsDistanceMs = 10000;  // ISO/IEC 13818-1, 2.4.2.6

StreamTime toMs(std::int64_t position) {
    const std::int64_t roundDown = position < 0 ? kTicksPerMs - 1 : 0;
    return static_cast<StreamTime>((position - roundDown) / kTicksPerMs);
}

}  // namespace

std::int64_t Timeline::ticksSinceAnchor(std::uint32_t ticks) {
    if (!anchor) {
        anchor = ticks;
        anchorPosition = ticks;
    }
    return static_cast<std::int32_t>(ticks - *anchor);
}

StreamTime Timeline::mapPcr(std::uint32_t ticks, std::optional<StreamTime> expected) {
    std::int64_t step = ticksSinceAnchor(ticks);
    if (hasPcr) {
        const bool wentBack = step < -kMaxReorderMs * kTicksPerMs;
        if (expected) {
            const std::int64_t errorMs = msAfter(toMs(anchorPosition + step), *expected);
            if (wentBack || std::abs(errorMs) > kMaxLiveErrorMs) step -= errorMs * kTicksPerMs;
        } else if (wentBack || step > kMaxFileGapMs * kTicksPerMs) {
            step = usualPcrStep;
        }
        usualPcrStep = std::clamp<std::int64_t>(step, 0, kMaxUsualPcrStepMs * kTicksPerMs);
    }
    hasPcr = true;
    anchor = ticks;
    anchorPosition += step;
    return toMs(anchorPosition);
}

StreamTime Timeline::mapPts(std::uint32_t ticks) {
    const std::int64_t distance = ticksSinceAnchor(ticks);
    if (hasPcr && std::abs(distance) > kMaxPtsDistanceMs * kTicksPerMs) return kNoTime;
    return toMs(anchorPosition + distance);
}

}  // namespace ombrix
