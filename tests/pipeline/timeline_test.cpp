#include "pipeline/demux/timeline.h"

#include <gtest/gtest.h>

namespace ombrix::test {
namespace {

constexpr std::int64_t kWrapMs = (1LL << 32) / 90;
constexpr std::int64_t kFar = 12300000;  // a PCR with a damaged high bit lands this far off

/// A PCR or a PTS as sent, in milliseconds, and the time that it must give. A PCR without one is
/// held back, a PTS without one is no time.
struct Stamp {
    bool isPcr;
    std::int64_t ms;
    std::optional<std::int64_t> mappedMs;
    std::optional<std::int64_t> clockExpectsMs = {};  // a live stream's
};

Stamp pcr(std::int64_t ms, std::optional<std::int64_t> mappedMs,
          std::optional<std::int64_t> clockExpectsMs = {}) {
    return {true, ms, mappedMs, clockExpectsMs};
}

Stamp pts(std::int64_t ms, std::optional<std::int64_t> mappedMs) {
    return {false, ms, mappedMs};
}

constexpr std::nullopt_t kHeld = std::nullopt, kNone = std::nullopt;

struct Case {
    const char* what;
    std::vector<Stamp> stamps;
};

void play(const Case& c) {
    Timeline timeline;
    for (std::size_t i = 0; i < c.stamps.size(); ++i) {
        const Stamp& s = c.stamps[i];
        const auto ticks = static_cast<std::uint32_t>(s.ms * 90);
        const auto wanted =
            s.mappedMs ? std::optional(static_cast<StreamTime>(*s.mappedMs)) : std::nullopt;
        if (s.isPcr) {
            const auto expected = s.clockExpectsMs
                                      ? std::optional(static_cast<StreamTime>(*s.clockExpectsMs))
                                      : std::nullopt;
            EXPECT_EQ(timeline.mapPcr(ticks, expected), wanted) << c.what << ", stamp " << i;
        } else {
            EXPECT_EQ(timeline.mapPts(ticks), wanted.value_or(kNoTime))
                << c.what << ", stamp " << i;
        }
    }
}

TEST(Timeline, TellsAGapFromAJumpByTheTimeStampsAroundIt) {
    const Case cases[] = {
        {"PCRs 2.5 s apart in a file",
         {pcr(100000, 100000), pts(100600, 100600), pts(102400, 102400), pcr(102500, 102500),
          pts(103100, 103100), pts(104900, 104900), pcr(105000, 105000)}},
        {"a second without PCR nor units in a file, then units that go on",
         {pcr(99960, 99960), pcr(100000, 100000), pcr(101000, kHeld), pts(101500, 101500),
          pcr(101040, 101040)}},
        {"files joined",
         {pcr(99960, 99960), pts(100560, 100560), pcr(100000, 100000), pcr(160000, kHeld),
          pts(160500, 100540), pcr(160040, 100080)}},
        {"a jump back in a file, by half a second",
         {pcr(99960, 99960), pts(100560, 100560), pcr(100000, 100000), pcr(99540, kHeld),
          pts(100140, 100640), pcr(99580, 100080)}},
        {"a jump back in a file, told by the next PCR",
         {pcr(99960, 99960), pcr(100000, 100000), pcr(40000, kHeld), pcr(42500, 102540),
          pts(43000, 103040)}},
        {"a wrap",
         {pcr(kWrapMs - 40, kWrapMs - 40), pts(kWrapMs + 560, kWrapMs + 560), pcr(kWrapMs, kWrapMs),
          pcr(kWrapMs + 40, kWrapMs + 40), pts(kWrapMs + 600, kWrapMs + 600)}},
        {"a lone damaged first PCR",
         {pts(100600, 100600), pts(100500, 100500), pcr(100000 - kFar, kHeld), pcr(100040, 100040),
          pts(100640, 100640)}},
        {"a lone damaged later PCR",
         {pcr(100000, 100000), pts(100600, 100600), pcr(100000 + kFar, kHeld), pts(100640, 100640),
          pcr(100040, 100040), pcr(100080, 100080)}},
        {"a lone damaged later PCR, just ahead",
         {pcr(100000, 100000), pts(100600, 100600), pcr(103000, kHeld), pts(100640, 100640),
          pcr(100040, 100040)}},
        {"damaged stamps before the first PCR, which the units after it follow",
         {pts(100000 + kFar, 100000 + kFar), pcr(100000, kHeld), pts(100600, 100600),
          pcr(100040, 100040)}},
        {"damaged stamps before the first PCR, which the next PCR follows",
         {pts(100000 + kFar, 100000 + kFar), pcr(100000, kHeld), pcr(100040, 100040),
          pts(100600, 100600)}},
        {"units far from the PCRs",
         {pcr(100000, 100000), pts(100000 + kFar, kNone), pts(100000 - kFar, kNone),
          pts(98000, kNone), pts(100600, 100600), pts(109000, 109000), pts(111000, kNone)}},

        {"an outage of a live stream",
         {pcr(99960, 99960), pcr(100000, 100000), pcr(160000, 160000, 160020)}},
        {"a live sender that paused",
         {pcr(99960, 99960), pcr(100000, 100000), pcr(100040, kHeld, 105000), pts(100540, 105500),
          pcr(100080, 105040, 105040)}},
        {"a live encoder restarted",
         {pcr(99960, 99960), pcr(100000, 100000), pcr(40000, kHeld, 100030), pts(40500, 100530)}},
        {"a live splice ahead",
         {pcr(99960, 99960), pcr(100000, 100000), pcr(3700000, kHeld, 100030),
          pcr(3700040, 100070, 100070)}},
        {"a live stream's extra latency",
         {pcr(99960, 99960), pcr(100000, 100000), pcr(100040, 100040, 100400)}},
        {"live datagrams out of order",
         {pcr(99960, 99960), pcr(100000, 100000), pcr(99960, 99960, 100001)}},
        {"a lone damaged live PCR",
         {pcr(99960, 99960), pcr(100000, 100000), pcr(100000 + kFar, kHeld, 100040),
          pts(100600, 100600), pcr(100080, 100080, 100080)}},
    };
    for (const Case& c : cases) play(c);
}

}  // namespace
}  // namespace ombrix::test
