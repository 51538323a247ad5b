/*
 * Drives the sound path by computed times instead of a real device and compares what comes out
 * with the stream's clock. The pure functions are checked against tables of cases. For the ring, a
 * bench writes samples that carry their own stream time and reads them back through render(), so
 * one sample tells how late the sound is. For the delay estimate, a sound server is simulated in
 * microseconds, with questions, answers and buffers taken in order of time. The last two tests put
 * the calls that wait on a second thread, because the test's own thread must open the device or
 * move the clock that they wait for.
 */
#include <gmock/gmock.h>

#include <future>
#include <random>

#include "pipeline/audio/sdl_audio.h"
#include "platform/audio_delay.h"
#include "support/files.h"
#include "support/headless_sdl.h"
#include "support/manual_clock.h"

namespace ombrix::test {
namespace {

using namespace std::chrono_literals;

// The expected corrections are a thirty-second of the lateness in frames, cut toward zero: 10 ms
// at 48000 Hz are 480 frames, which gives 15, and 10 ms at 22050 Hz are 220 frames, which gives 6.
// Being 5 ms off is left alone. Early sound is played up to 21 ms and waits from 22 ms on, to
// either side of half the buffer, as 1024 frames last 21.3 ms. INT_MIN and INT_MAX show that the
// conversion to frames must not overflow.
TEST(SoundPlan, FollowsHowLateTheSoundIs) {
    struct Case {
        int lateMs, rateHz;
        SoundVerdict verdict;
        int extraFrames;
    };
    using enum SoundVerdict;
    for (const Case c : {Case{5, 48000, Play, 0},
                         {-5, 48000, Play, 0},
                         {10, 48000, Play, 15},
                         {-10, 48000, Play, -15},
                         {-10, 22050, Play, -6},
                         {-21, 48000, Play, -31},
                         {-22, 48000, Wait, 0},
                         {INT_MIN, 48000, Wait, 0},
                         {INT_MAX, 48000, Skip, 0}}) {
        const SoundPlan plan = planSound(c.lateMs, c.rateHz, 2048);
        EXPECT_EQ(plan.verdict, c.verdict) << c.lateMs;
        EXPECT_EQ(plan.extraFrames, c.extraFrames) << c.lateMs;
    }
    // Once stretching, on until the sound is on time.
    for (const auto& [lateMs, extraFrames] :
         {std::pair{5, 7}, {1, 1}, {0, 0}, {-1, -1}, {-3, -4}}) {
        // With the last argument true the 5 ms of tolerance no longer apply: 5 ms are 240 frames
        // and give 7, and even 1 ms, 48 frames, still gives 1.
        const SoundPlan plan = planSound(lateMs, 48000, 2048, true);
        EXPECT_EQ(plan.verdict, Play) << lateMs;
        EXPECT_EQ(plan.extraFrames, extraFrames) << lateMs;
    }
}

TEST(DeviceSample, IsScaledAndClipped) {
    // Full scale is 32768, one more than a 16-bit sample can hold, so +1 is clipped to 32767 while
    // -1 fits exactly.
    EXPECT_EQ(toDeviceSample(1, 1), 32767);
    EXPECT_EQ(toDeviceSample(-1, 1), -32768);
    EXPECT_EQ(toDeviceSample(-7, 1), -32768);
    EXPECT_EQ(toDeviceSample(0.5, 1), 16384);
    // The second argument multiplies the sample: 1 * 0.25 * 32768 is 8192.
    EXPECT_EQ(toDeviceSample(1, 0.25), 8192);
}

/// A ring between a decoder and a device. Each sample's value tells its stream time within a
/// period, so what comes out says how far the sound is from the clock.
struct Bench {
    // Lateness is only known modulo this period, so an error beyond 4096 ms either way would be
    // read as a smaller one.
    static constexpr double kPeriodMs = 8192;
    static constexpr int kBlockFrames = 1152;

    Bench(int streamRateHz, int deviceRateHz, int bufferFrames, double startMs)
        : streamRateHz(streamRateHz),
          bufferMs(1000.0 * bufferFrames / deviceRateHz),
          buffer(2 * bufferFrames),
          writtenMs(startMs) {
        ring.reset(streamRateHz, deviceRateHz);
    }

    // Writes whole blocks, so it may run past timeMs by up to a block. A test that changes
    // writtenMs between calls makes the next block jump in both its time stamp and its content, as
    // a fault in the stream would.
    void writeUpTo(double timeMs) {
        for (; writtenMs < timeMs; writtenMs += 1000.0 * kBlockFrames / streamRateHz) {
            const double phaseMs = std::fmod(writtenMs, kPeriodMs);
            for (int i = 0; i < kBlockFrames; ++i) {
                // The left channel holds the time as a fraction of the period, halved: 2048 ms
                // become 0.125, which the device gets as 4096, and lateMs() turns 4096 / 16384 *
                // 8192 back into 2048.
                block[2 * i] =
                    static_cast<float>((phaseMs + 1000.0 * i / streamRateHz) / kPeriodMs / 2);
                // The right channel is constant and comes out as 16384, which tells sound from
                // silence even where the left channel is zero.
                block[2 * i + 1] = 0.5;
            }
            ring.write(block, toStreamTime(writtenMs));
        }
    }

    /// Of a buffer heard at that time; none when it begins with silence.
    std::optional<double> lateMs(double heardAtMs) {
        ring.render(buffer, toStreamTime(heardAtMs), 1);
        if (buffer[1] != 16384) return std::nullopt;
        // Positive when the sample belongs to an earlier time than the one at which it is heard.
        // The remainder lies within half a period of zero, so a sample from just before the
        // period's end compares rightly with a time just after it.
        return std::remainder(heardAtMs - buffer[0] / 16384.0 * kPeriodMs, kPeriodMs);
    }

    AudioRing ring;
    int streamRateHz;
    double bufferMs;
    std::vector<std::int16_t> buffer;
    std::vector<float> block = std::vector<float>(2 * kBlockFrames);
    double writtenMs;
};

TEST(AudioRing, StartsOnTimeAndStaysInStepOnAnyDevice) {
    struct Case {
        int streamRateHz, deviceRateHz, bufferFrames;
        double deviceSpeed, startMs;
    };
    // The last case starts 9000 ms before 2^32, so its stream times pass that value during the 30
    // seconds.
    for (const Case c : {Case{48000, 48000, 2048, 1, 300},
                         {44100, 48000, 1024, 1.002, 50000},
                         {24000, 44100, 4096, 0.999, 50000},
                         {48000, 22050, 512, 1, 0x1p32 - 9000}}) {
        const CapturedLog log;
        Bench bench(c.streamRateHz, c.deviceRateHz, c.bufferFrames, c.startMs);
        // A device that runs fast asks for its next buffer sooner. At a speed of 1.002 the ring
        // has to make up 2 ms in every second, or the sound would drift away from the clock.
        for (double ms = -700; ms < 30000; ms += bench.bufferMs / c.deviceSpeed) {
            bench.writeUpTo(c.startMs + ms + 1000);
            const auto late = bench.lateMs(c.startMs + ms);
            // A buffer that ends before the stream's first sample has to be silent. From there
            // until two buffers after the start nothing is asserted.
            if (ms < -bench.bufferMs) {
                ASSERT_FALSE(late) << ms;
            } else if (ms > 2 * bench.bufferMs) {
                // Silence becomes 1e9 and fails. For the first ten seconds half a buffer and 2 ms
                // are allowed, 23.3 ms for 2048 frames at 48000 Hz; after that the ring must have
                // settled to within 8 ms.
                ASSERT_NEAR(late.value_or(1e9), 0, ms < 10000 ? bench.bufferMs / 2 + 2 : 8) << ms;
            }
        }
        EXPECT_EQ(log.text(), "");
    }
}

TEST(AudioRing, PlaysOnTimeFromTheFirstSampleAndComesBackToItNotToTheEdge) {
    struct Case {
        double startMs;
        double shiftMs;  // of the stream's times, at second 5
    };
    // The starts fall at different places within a buffer of 42.7 ms, so the first sample has to
    // be placed inside a buffer and not at its beginning.
    for (const Case c : {Case{300, 0}, {307, 0}, {315, 0}, {300.5, 12}, {300, -12}}) {
        Bench bench(48000, 48000, 2048, c.startMs);
        for (double ms = -700; ms < 25000; ms += bench.bufferMs) {
            // True for just one buffer, the one that contains second 5, so the shift is applied
            // once.
            if (c.shiftMs != 0 && ms <= 5000 && ms + bench.bufferMs > 5000) {
                bench.writtenMs += c.shiftMs;
            }
            bench.writeUpTo(c.startMs + ms + 1000);
            const auto late = bench.lateMs(c.startMs + ms);
            // The ten seconds after the shift are left for the correction. The limit of 1.5 ms
            // then catches a ring that stops correcting at 5 ms, where planSound() would not begin
            // to stretch.
            if (late && (ms < 5000 || ms > 15000)) {
                ASSERT_NEAR(*late, 0, 1.5) << c.startMs << " " << c.shiftMs << " at " << ms;
            }
        }
    }
}

TEST(AudioRing, WhatFollowsAFaultIsInStepAtOnce) {
    struct Case {
        const char* what;
        double lostMs;     // of the stream, at second 5
        double stalledMs;  // the device, likewise
    };
    for (const Case c : {Case{"a frame lost", 24, 0},
                         {"an outage", 2000, 0},
                         {"a repeat", -480, 0},
                         {"a stalled device", 0, 500},
                         {"a ring run full", 0, 4000}}) {
        Bench bench(48000, 48000, 1024, 10000);
        int heard = 0;
        for (double ms = 10000; ms < 25000; ms += bench.bufferMs) {
            const bool faultNow = ms <= 15000 && ms + bench.bufferMs > 15000;
            // The jump is made in what is written about a second ahead, so it is heard around
            // second 6 of the run. A negative value sends the bench back, and the last 480 ms are
            // written again.
            if (faultNow) bench.writtenMs += c.lostMs;
            bench.writeUpTo(ms + 1000);
            // The decoder has gone on writing while the device asks for nothing, so a stall of
            // 4000 ms leaves the ring with more than it was read for.
            if (ms > 15000 && ms < 15000 + c.stalledMs) continue;
            const auto late = bench.lateMs(ms);
            heard += late.has_value();
            // Silence counts as in step here; the total below limits how much of it there may be.
            ASSERT_NEAR(late.value_or(0), 0, 12) << c.what << " at " << ms;
        }
        // The run lasts 15000 ms. Beyond the length of the fault only 100 ms may be silent: after
        // the outage of 2000 ms at least 12900 ms must be heard. A repeat has a negative length,
        // so nothing is deducted for it.
        EXPECT_GT(heard * bench.bufferMs, 14900 - std::max(c.lostMs, c.stalledMs)) << c.what;
    }
}

TEST(HeardTimes, AreAskedOfTheSoundServerUnderEitherLibrarysNameForIt) {
    // SDL 1.2 calls its driver "pulse"; rebuilt on SDL 2 it is "pulseaudio".
    for (const char* name : {"pulse", "pulseaudio"})
        EXPECT_TRUE(platform::playsThroughSoundServer(name));
    for (const char* name : {"alsa", "dsp", "dummy", "disk", ""}) {
        EXPECT_FALSE(platform::playsThroughSoundServer(name)) << name;
    }
}

/// A sound server's stream that begins to play once it holds three buffers, into a device that
/// takes a known time, and a player that hands over a buffer whenever there is room for one.
TEST(HeardTimes, KnowTheDelayOfEveryBufferFromTheServersAnswers) {
    struct Case {
        int rateHz, bufferFrames;
        double deviceMs;      // from the server to the ear
        double wakeUpLateMs;  // at most, as the player's thread is woken for a buffer
        double roundTripMs;   // of a question
    };
    for (const Case c : {Case{48000, 2048, 25, 0, 0.2},
                         {48000, 2048, 180, 20, 0.5},
                         {44100, 1024, 40, 5, 6},
                         {48000, 2048, 60, 2, 10},
                         {22050, 4096, 10, 60, 1}}) {
        const double framesPerUs = c.rateHz / 1e6;
        const double bufferUs = c.bufferFrames / framesPerUs;
        // The fixed seed gives a case the same delays in every run.
        std::mt19937 random(1);
        const auto upTo = [&](double us) {
            return std::uniform_real_distribution<double>(0, us)(random);
        };

        std::vector<double> arrivals;  // of each buffer at the server
        // Nothing plays until the third buffer has arrived; from then on frames leave at the
        // nominal rate.
        const auto playedFrames = [&](double us) {
            return arrivals.size() < 3 || us < arrivals[2] ? 0 : (us - arrivals[2]) * framesPerUs;
        };
        // What the server would report at that moment: frames arrived but not yet played, plus the
        // way to the ear. Buffers still under way are not counted, although the player has already
        // handed them over.
        const auto queuedUs = [&](double us) {
            const auto arrived =
                std::ranges::count_if(arrivals, [&](double at) { return at <= us; });
            return (arrived * c.bufferFrames - playedFrames(us)) / framesPerUs + c.deviceMs * 1000;
        };

        platform::HeardTimes heard(c.rateHz);
        struct Question {
            double askedUs = 0, measuredUs = 0, answeredUs = 0;
        };
        Question question;
        bool asked = false;  // and not yet answered
        int questionCount = 0;
        int answerCount = 0;  // that count
        double nextQuestionUs = 30000;
        int checked = 0;
        for (double handUs = 0; handUs < 30e6;) {
            // The two branches before the hand-over return to the top of the loop, so whatever
            // happens before handUs is dealt with first and in order. An answer thus never reaches
            // the estimate before its time.
            if (!asked && nextQuestionUs < handUs) {
                // Now and then the server is busy, and nothing tells when it measured.
                const bool isSlow = ++questionCount % 5 == 0;
                const double tripUs = isSlow ? 40000 : c.roundTripMs * 1000;
                // An ordinary measurement falls between 40 and 60 % of the trip, so taking the
                // middle is wrong by at most 1 ms for a trip of 10 ms. For a slow one the middle
                // can be wrong by 20 ms, far more than the 2 ms allowed below.
                const double measuredUs = tripUs * (isSlow ? upTo(1) : 0.4 + upTo(0.2));
                question = {nextQuestionUs, nextQuestionUs + measuredUs, nextQuestionUs + tripUs};
                asked = true;
                continue;
            }
            if (asked && question.answeredUs < handUs) {
                // answer() tells whether it took the answer, and the estimates are checked only
                // from the first one taken.
                answerCount += heard.answer(question.askedUs, question.answeredUs,
                                            queuedUs(question.measuredUs));
                nextQuestionUs = question.askedUs + 100000;
                asked = false;
                continue;
            }

            const double handedFrames = arrivals.size() * c.bufferFrames;
            // The truth is reckoned before this buffer is added to the arrivals: the frames ahead
            // of its first one, and the device's own delay.
            const double heardBeforeMs =
                (handedFrames - playedFrames(handUs)) / framesPerUs / 1000 + c.deviceMs;
            const std::optional<int> estimate = heard.handOver(c.bufferFrames, handUs);
            if (answerCount > 0) {  // before, a guess has to do
                ASSERT_TRUE(estimate) << handUs;
                ASSERT_NEAR(*estimate / framesPerUs / 1000, heardBeforeMs, 2) << handUs;
                ++checked;
            }
            arrivals.push_back(handUs + 100);
            // The first three buffers go out in quick succession. Later ones follow when the
            // server has played all but two of those it was given: with 3 handed over, one
            // buffer's length after the start of play. The minimum of 200 us keeps time moving.
            handUs = arrivals.size() < 3
                         ? handUs + 300
                         : std::max(handUs + 200, arrivals[2] + (arrivals.size() - 2.0) * bufferUs +
                                                      upTo(c.wakeUpLateMs * 1000));
        }
        // Keeps the test from passing without checks: estimates must have been compared for more
        // than 29 of the 30 seconds.
        EXPECT_GT(checked * bufferUs, 29e6) << c.rateHz;
    }
}

TEST(AudioOutput, AnAnswerToAStoppedDecoderDoesNotReleaseTheNext) {
    const HeadlessSdl sdl;
    ManualClock clock;
    sdl_audio_state audio(clock);
    audio.channel_mode = ChannelMode::Right;
    {
        // The end of the block requests the stop and joins, so announceFormat() has to return
        // false without any answer.
        const std::jthread stopped(
            [&](std::stop_token stop) { EXPECT_FALSE(audio.announceFormat(44100, 2, stop)); });
        // Waiting for the event makes sure that the format was announced before the stop comes.
        EXPECT_EQ(sdl.await(EVENT_AUDIO_FORMAT), std::pair(44100, 2));
    }
    auto next = std::async(std::launch::async, [&] { return audio.announceFormat(48000, 1, {}); });
    EXPECT_EQ(sdl.await(EVENT_AUDIO_FORMAT), std::pair(48000, 1));
    // This answers the stopped decoder's format. The next one waits for 48000 and must go on
    // waiting, which the timeout shows.
    audio.sdl_audio_open(44100);
    EXPECT_EQ(next.wait_for(50ms), std::future_status::timeout);
    audio.sdl_audio_open(48000);
    EXPECT_TRUE(next.get());
    EXPECT_EQ(audio.channel_mode, ChannelMode::Both);
}

TEST(AudioOutput, HoldsBackAWriterThatWouldOverrunTheRingAndDrainsToTheLastSample) {
    ManualClock clock(700);
    // With a delay of 700 ms this puts the clock at 10000, a second before the first sound that
    // the writer below brings.
    clock.sync_pcr(10700, {});
    sdl_audio_state audio(clock);
    // Two channels of 4800 frames, a tenth of a second at 48000 Hz.
    const std::vector<float> tenth(2 * 4800);
    // None of this may wait, however wrong its time: the clock stands still.
    for (int i = 0; i < 40; ++i) audio.write(tenth, 3600000 + 100 * i, {});
    audio.drain({});

    // Runs beside the loop that advances the clock by 5 ms per poll; on the same thread a write
    // that waits would never return.
    auto writer = std::async(std::launch::async, [&] {
        for (int timeMs = 11000; timeMs < 16000; timeMs += 100) {
            audio.write(tenth, timeMs, {});
            // The end of the sound just written must be less than 2730 ms ahead of the clock.
            // Until the clock reaches the first sample at 11000, the distance is taken from that
            // sample.
            EXPECT_LT(msAfter(timeMs + 100, std::max(clock.now(), 11000U)), 2730);
        }
        // The last block begins at 15900 and lasts 100 ms, so drain() may not return before 16000.
        audio.drain({});
        EXPECT_GE(clock.now(), 16000U);
    });
    while (writer.wait_for(50us) != std::future_status::ready) clock.advance(5);
}

}  // namespace
}  // namespace ombrix::test
