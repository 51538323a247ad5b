#include "pipeline/demux/timeline.h"

#include <gtest/gtest.h>

#include <algorithm>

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
    Timeline::Unit unit = Timeline::Unit::Video;
};

Stamp pcr(std::int64_t ms, std::optional<std::int64_t> mappedMs,
          std::optional<std::int64_t> clockExpectsMs = {}) {
    return {true, ms, mappedMs, clockExpectsMs};
}

Stamp pts(std::int64_t ms, std::optional<std::int64_t> mappedMs,
          Timeline::Unit unit = Timeline::Unit::Video,
          std::optional<std::int64_t> clockExpectsMs = {}) {
    return {false, ms, mappedMs, clockExpectsMs, unit};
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
        const auto expected = s.clockExpectsMs
                                  ? std::optional(static_cast<StreamTime>(*s.clockExpectsMs))
                                  : std::nullopt;
        if (s.isPcr) {
            EXPECT_EQ(timeline.mapPcr(ticks, expected), wanted) << c.what << ", stamp " << i;
        } else {
            EXPECT_EQ(timeline.mapPts(ticks, s.unit, expected), wanted.value_or(kNoTime))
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
          pts(160500, 100600), pcr(160040, 100140)}},
        {"a jump back in a file, by half a second",
         {pcr(99960, 99960), pts(100560, 100560), pcr(100000, 100000), pcr(99540, kHeld),
          pts(100140, 100600), pcr(99580, 100040)}},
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
        {"an outage of a live stream, units first",
         {pcr(99960, 99960), pts(100660, 100660), pts(100200, 100200, Timeline::Unit::Audio),
          pcr(100000, 100000), pts(105700, 105700, Timeline::Unit::Video, 105010),
          pts(105200, 105200, Timeline::Unit::Audio, 105010),
          pts(105740, 105740, Timeline::Unit::Video, 105030),
          pts(105224, 105224, Timeline::Unit::Audio, 105030), pcr(105040, 105040, 105040)}},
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

/// What a multiplexer sends: a PCR every `pcrMs`; a picture every 40 ms, 700 ms ahead of its
/// time, each predicted one after the two B-pictures shown before it; sound every 24 ms, 200 ms
/// ahead. Times are milliseconds from 100 s on, or from another start.
struct Sent {
    std::int64_t atMs;  // when it is sent
    bool isPcr;
    Timeline::Unit unit;
    std::int64_t ms;  // its stamp
};

std::vector<Sent> broadcast(std::int64_t pcrMs, std::int64_t startMs = 100000) {
    constexpr std::int64_t kLengthMs = 15000;
    std::vector<Sent> sent;
    for (std::int64_t at = 0; pcrMs > 0 && at < kLengthMs; at += pcrMs) {
        sent.push_back({at, true, Timeline::Unit::Video, startMs + at});
    }
    for (std::int64_t picture = 0; picture * 40 < kLengthMs; ++picture) {
        constexpr std::int64_t kShownAfter[] = {2, -1, -1};  // P B B, as they are coded
        const std::int64_t shown = picture + kShownAfter[picture % 3];
        sent.push_back({picture * 40, false, Timeline::Unit::Video, startMs + 700 + 40 * shown});
    }
    for (std::int64_t at = 0; at < kLengthMs; at += 24) {
        sent.push_back({at, false, Timeline::Unit::Audio, startMs + 200 + at});
    }
    std::ranges::stable_sort(sent, {}, &Sent::atMs);
    return sent;
}

/// What the timeline makes of each stamp; a live stream's clock follows the sender exactly.
std::vector<std::optional<StreamTime>> mapped(const std::vector<Sent>& stream, bool isLive,
                                              std::int64_t startMs = 100000) {
    Timeline timeline;
    std::vector<std::optional<StreamTime>> times;
    bool clockIsSet = false;
    for (const Sent& s : stream) {
        const auto ticks = static_cast<std::uint32_t>(s.ms * 90);
        const std::optional<StreamTime> expected =
            isLive && clockIsSet ? std::optional(static_cast<StreamTime>(startMs + s.atMs))
                                 : std::nullopt;
        if (!s.isPcr) {
            times.emplace_back(timeline.mapPts(ticks, s.unit, expected));
            continue;
        }
        times.push_back(timeline.mapPcr(ticks, expected));
        clockIsSet = clockIsSet || times.back();
    }
    return times;
}

// A bit flipped in a PCR base moves it by a power of two of 90 kHz ticks: bits 14 to 19 give
// 0.18 s to 5.8 s, either way.
TEST(Timeline, DamagedPcrsChangeNoTimeStampWhateverTheirDistance) {
    constexpr std::int64_t kDamagesMs[] = {-10000, -9400, -5825, -3000, -1000, -500, -182,
                                           182,    500,   1000,  1700,  3000,  10000};
    for (const std::int64_t pcrMs : {40, 2500}) {
        const std::vector<Sent> clean = broadcast(pcrMs);
        const std::size_t firstDamaged =
            std::ranges::find(clean, 5000, &Sent::atMs) - clean.begin();
        for (const bool isLive : {false, true}) {
            const auto wanted = mapped(clean, isLive);
            for (const int run : {1, 3}) {
                for (const std::int64_t damageMs : kDamagesMs) {
                    std::vector<Sent> damaged = clean;
                    std::vector<bool> isDamaged(clean.size());
                    for (std::size_t i = firstDamaged, left = run; left > 0; ++i) {
                        if (!damaged[i].isPcr) continue;
                        damaged[i].ms += damageMs;
                        isDamaged[i] = true;
                        --left;
                    }
                    const auto times = mapped(damaged, isLive);
                    const auto what = testing::Message()
                                      << (isLive ? "live" : "file") << ", PCRs " << pcrMs
                                      << " ms apart, " << run << " moved by " << damageMs << " ms";
                    ASSERT_TRUE(wanted.back() && times.back() == wanted.back()) << what;
                    for (std::size_t i = 0; i < clean.size(); ++i) {
                        if (!clean[i].isPcr) {
                            ASSERT_EQ(times[i], wanted[i]) << what << ", stamp " << i;
                        } else if (isDamaged[i]) {
                            // Held back, or taken where it lies without moving the time base.
                            const auto literal = static_cast<StreamTime>(*wanted[i] + damageMs);
                            ASSERT_TRUE(!times[i] || times[i] == literal) << what << ", PCR " << i;
                        } else {
                            ASSERT_TRUE(!times[i] || times[i] == wanted[i])
                                << what << ", PCR " << i;
                        }
                    }
                }
            }
        }
    }
}

/// What jumps in a stream: its PCRs with its time stamps, as at a splice or where two recordings
/// are joined, or its time stamps alone, as behind a multiplexer that keeps its clock when the
/// encoder restarts.
enum class Jumping { All, StampsOnly };

struct Jump {
    std::int64_t startMs;
    std::int64_t pcrMs;  // apart; 0 for a program without PCRs
    bool isLive;
    Jumping jumping;
    std::int64_t jumpMs;
    std::int64_t afterPcrMs;     // where the jump falls, after a PCR sent at 5 s
    std::int64_t firstPcrOffMs;  // the first PCR of the new time base is damaged by this much
};

std::ostream& operator<<(std::ostream& out, const Jump& j) {
    return out << "from " << j.startMs << " ms, " << (j.isLive ? "live" : "file") << ", PCRs "
               << j.pcrMs << " ms apart, " << (j.jumping == Jumping::All ? "jump " : "stamps jump ")
               << j.jumpMs << " ms " << j.afterPcrMs << " ms after a PCR, its first PCR off by "
               << j.firstPcrOffMs;
}

/// Every unit has a time, but where the units tell a jump, those of each stream that come before
/// it is told: a decoder shows such a unit one duration after the one before. In the order in which
/// they are shown, those after the jump go on where those before it stopped, with at most the pause
/// that the stamps themselves leave.
void judge(const Jump& jump) {
    const std::int64_t jumpAtMs = 5000 + jump.afterPcrMs;
    std::vector<Sent> stream = broadcast(jump.pcrMs, jump.startMs);
    bool isDamaged = false;
    for (Sent& s : stream) {
        if (s.atMs < jumpAtMs) continue;
        if (!s.isPcr || jump.jumping == Jumping::All) s.ms += jump.jumpMs;
        if (s.isPcr && !isDamaged) s.ms += jump.firstPcrOffMs, isDamaged = true;
    }
    const auto times = mapped(stream, jump.isLive, jump.startMs);
    for (const Timeline::Unit unit : {Timeline::Unit::Video, Timeline::Unit::Audio}) {
        struct Shown {
            std::int64_t sentMs;  // its stamp as it was before the jump
            bool after;
            std::optional<StreamTime> time;
        };
        std::vector<Shown> shown;
        bool isTold = false;
        for (std::size_t i = 0; i < stream.size(); ++i) {
            const Sent& s = stream[i];
            if (s.isPcr || s.unit != unit) continue;
            const bool after = s.atMs >= jumpAtMs;
            isTold = isTold || (after && times[i] != kNoTime);
            ASSERT_TRUE(times[i] != kNoTime || (after && !isTold)) << jump << ", stamp " << i;
            shown.push_back({s.ms - (after ? jump.jumpMs : 0), after,
                             times[i] != kNoTime ? times[i] : std::nullopt});
        }
        std::ranges::sort(shown, {}, &Shown::sentMs);
        const std::int64_t durationMs = unit == Timeline::Unit::Video ? 40 : 24;
        // How much later than its stamp says each unit of the stream comes.
        std::optional<std::int64_t> lateBefore, lateAfter;
        std::optional<StreamTime> previous;
        int dropped = 0;  // as late, by the renderer
        for (const auto& [sentMs, after, time] : shown) {
            const StreamTime at = time ? *time : static_cast<StreamTime>(*previous + durationMs);
            if (previous && msAfter(at, *previous) <= 0) {
                ++dropped;
                continue;
            }
            previous = at;
            const std::int64_t lateMs = msAfter(at, sentMs);
            std::optional<std::int64_t>& late = after ? lateAfter : lateBefore;
            if (!late) late = lateMs;
            ASSERT_EQ(lateMs, *late)
                << jump << ", unit " << static_cast<int>(unit) << " stamped " << sentMs;
        }
        // A second or less ahead is a gap, through which the time ran on: the last old picture,
        // shown after the first new ones that were sent after it, is late. Less than the pictures'
        // reordering back, the first picture sent after the jump seems to go on from those before
        // it, until the sound tells the jump: it is late.
        const bool isGap = jump.jumpMs > 0 && jump.jumpMs <= 1000;
        const bool isWithinReordering = jump.jumpMs < 0 && jump.jumpMs > -600;
        const bool mayDrop = unit == Timeline::Unit::Video && (isGap || isWithinReordering);
        EXPECT_LE(dropped, mayDrop ? 1 : 0) << jump << ", unit " << static_cast<int>(unit);
        // A damaged first PCR leaves the new time base to be known by the next one.
        const std::int64_t laterPcrMs = jump.firstPcrOffMs != 0 ? 40 : 0;
        const std::int64_t pauseMs = *lateAfter - *lateBefore;
        EXPECT_GE(pauseMs, 0) << jump << ", unit " << static_cast<int>(unit);
        EXPECT_LE(pauseMs, 100 + laterPcrMs + std::clamp<std::int64_t>(jump.jumpMs, 0, 1000))
            << jump << ", unit " << static_cast<int>(unit);
    }
}

TEST(Timeline, ARealJumpLosesNoUnitAndLeavesNoLongPause) {
    constexpr std::int64_t kJumpsMs[] = {-3600000, -5000, -2500, -1000,  -500,
                                         500,      1000,  5000,  3600000};
    struct Spacing {
        std::int64_t pcrMs;
        std::vector<std::int64_t> jumpsAfterPcrMs;
    };
    const Spacing spacings[] = {{40, {0, 20}}, {2500, {0, 500, 1500}}, {0, {0}}};
    // Bits 14 to 19 of a PCR base, as in the damage that a lone PCR takes.
    constexpr std::int64_t kFirstPcrDamagesMs[] = {0, -3000, -1000, 3000};
    for (const auto& [pcrMs, jumpsAfterPcrMs] : spacings) {
        for (const std::int64_t afterPcrMs : jumpsAfterPcrMs) {
            for (const Jumping jumping : {Jumping::All, Jumping::StampsOnly}) {
                for (const std::int64_t offMs : kFirstPcrDamagesMs) {
                    const bool hasNewPcrs = pcrMs > 0 && jumping == Jumping::All;
                    if ((pcrMs == 0 && jumping == Jumping::StampsOnly) || (offMs && !hasNewPcrs)) {
                        continue;
                    }
                    for (const bool isLive : {false, true}) {
                        for (const std::int64_t jumpMs : kJumpsMs) {
                            // An hour on, the time stamps wrap, 3 s after the jump.
                            for (const std::int64_t startMs :
                                 {std::int64_t{100000}, kWrapMs - 3608000}) {
                                judge({startMs, pcrMs, isLive, jumping, jumpMs, afterPcrMs, offMs});
                            }
                        }
                    }
                }
            }
        }
    }
}

}  // namespace
}  // namespace ombrix::test
