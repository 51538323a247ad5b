/*
 * Plays a simulated day, 86,400,000 steps of 1 ms, from a sender whose clock is 100 ppm fast or
 * slow, which adds up to 8.64 s. Timeline maps the sender's times, the manual clock is steered by
 * them, and AudioRing renders sound against that clock, with the offset and the sound checked on
 * the way.
 */
#include <gtest/gtest.h>

#include "pipeline/audio/audio_ring.h"
#include "pipeline/demux/timeline.h"
#include "support/files.h"
#include "support/manual_clock.h"

namespace ombrix::test {
namespace {

class ADayOnASender : public testing::TestWithParam<double> {};

TEST_P(ADayOnASender, NeitherClockNorSoundDriftsOrOverflows) {
    constexpr int kDayMs = 24 * 3600 * 1000;
    constexpr int kPcrIntervalMs = 40, kLeadMs = 500, kBufferMs = 40;
    constexpr int kRateHz = 4000;  // only the times count here
    const CapturedLog log;
    ManualClock clock(700);
    Timeline timeline;
    AudioRing ring;
    ring.reset(kRateHz, kRateHz);
    std::vector<float> frame(2 * kRateHz * kPcrIntervalMs / 1000);
    std::vector<std::int16_t> buffer(2 * kRateHz * kBufferMs / 1000);

    std::int64_t sentMs = 0;
    for (int ms = 0; ms < kDayMs; ++ms, clock.advance(1)) {
        if (ms * GetParam() >= sentMs) {
            const auto ticks = static_cast<std::uint32_t>(sentMs * 90);  // wraps on the way
            const auto pcr = timeline.mapPcr(ticks, clock.expectedPcr());
            ASSERT_TRUE(pcr) << ms;
            clock.sync_pcr(*pcr, {});
            ASSERT_NEAR(msAfter(sentMs, clock.now()), 700, 2) << ms;
            const StreamTime pts = timeline.mapPts(ticks + 90 * kLeadMs, Timeline::Unit::Audio);
            // Each sample carries its frame's time modulo 32000, which fits 16 bits, so a rendered
            // sample tells which frame it came from.
            std::ranges::fill(frame, static_cast<float>(pts % 32000) / 32768);
            ring.write(frame, pts);
            sentMs += kPcrIntervalMs;
        }
        if (ms % kBufferMs != 0) continue;
        ring.render(buffer, clock.now(), 1);
        const int sinceFrameStartMs = clock.now() % 32000 - buffer[0];
        // Skips the start of each 32 s, where the clock's remainder has wrapped and the sample's
        // may not have.
        if (ms > 2000 && clock.now() % 32000 > 100) {
            ASSERT_NEAR(sinceFrameStartMs, kPcrIntervalMs / 2, kPcrIntervalMs / 2 + 15) << ms;
        }
    }
    EXPECT_EQ(log.text(), "");
}

INSTANTIATE_TEST_SUITE_P(OffBy100Ppm, ADayOnASender, testing::Values(1.0001, 0.9999));

}  // namespace
}  // namespace ombrix::test
