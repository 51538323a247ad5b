/*
 * Checks how the stream clock follows real time, finds its step from ticks, is set and trimmed by
 * PCRs, holds back file readers and ends waits. Only the first test runs against real time. The
 * others feed ticks themselves or use a ManualClock that moves when they advance it, so most
 * expected values are exact. Calls that block run on another thread while the test thread moves
 * the clock.
 */
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "support/manual_clock.h"

namespace ombrix::test {
namespace {

using namespace std::chrono_literals;

/// Lets time pass until `waiter` returns, and tells how much it took.
int advanceUntilDone(ManualClock& clock, auto waiter) {
    auto done = std::async(std::launch::async, waiter);
    int passedMs = 0;
    // The waiter may need a few rounds to wake after its time has come, so the count can overshoot
    // and callers check only a lower bound.
    for (; done.wait_for(50us) != std::future_status::ready; ++passedMs) clock.advance(1);
    return passedMs;
}

TEST(Timer, KeepsToRealTimeHoweverLongNobodyGetsToRun) {
    const auto realMs = [] { return std::chrono::steady_clock::now().time_since_epoch() / 1ms; };
    Timer timer(700);
    // Each reading lies between two of the real time, however the machine holds this thread up.
    const auto beforeFirst = realMs();
    const StreamTime first = timer.now();
    const auto afterFirst = realMs();
    std::this_thread::sleep_for(500ms);
    EXPECT_TRUE(timer.wait_until(1500, {}));
    const auto beforeLast = realMs();
    const int passedMs = msAfter(timer.now(), first);
    // The outer pair of readings bounds the time from above and the inner pair from below; the 1
    // covers the rounding to whole milliseconds.
    EXPECT_LE(passedMs, realMs() - beforeFirst + 1);
    EXPECT_GE(passedMs, beforeLast - afterFirst - 1);
    EXPECT_GE(passedMs, 2000);
}

TEST(Timer, CalibratesItsStepFromThePeriodOfTheTicks) {
    for (const std::chrono::microseconds period : {977us, 1000us, 10000us}) {
        Timer timer(700, Timer::Manual{});
        std::chrono::microseconds due = 123456us;
        while (timer.now() == 0) timer.tick(due += period);
        // The tick that first moved the clock counts as one of the 100000. At 977 us they last
        // 97700 ms, which is 977 * 100.
        for (int i = 1; i < 100000; ++i) timer.tick(due += period);
        EXPECT_EQ(timer.now(), period.count() * 100);
    }
}

TEST(Timer, TheFirstPcrAfterAResetSetsTheClockOneDelayBehind) {
    ManualClock clock(700);
    // A PCR of 700 puts the clock at 0 and one of 100 puts it below; the last lies 16 under the
    // 32-bit limit, so 40 ms carry it across.
    for (const StreamTime pcr : {10000u, 700u, 100u, 0xFFFFFFF0u}) {
        clock.advance(5000);
        EXPECT_FALSE(clock.expectedPcr());
        clock.sync_pcr(pcr, {});
        clock.advance(40);
        EXPECT_EQ(msAfter(clock.now(), pcr), -660);
        EXPECT_EQ(clock.expectedPcr(), pcr + 40);
        clock.reset();
    }
}

TEST(Timer, TrimsItsSpeedWithinTheLimit) {
    struct Case {
        int intervalMs, errorMs, advanceIn1000Ticks;
    };
    // The speed changes by a tenth of the error's share of the interval: 20 of 40 ms gives 5
    // percent. 100 of 40 would give 25 percent but stops at 20, and an interval of 4 ms changes
    // nothing.
    for (const Case c :
         {Case{40, 20, 1050}, {40, -20, 950}, {40, 100, 1200}, {40, -900, 800}, {4, 20, 1000}}) {
        // The clock is still negative when the second PCR comes.
        ManualClock clock(700);
        clock.sync_pcr(100, {});
        clock.advance(c.intervalMs);
        clock.sync_pcr(100 + c.intervalMs + c.errorMs, {});
        const StreamTime before = clock.now();
        clock.advance(1000);
        EXPECT_EQ(msAfter(clock.now(), before), c.advanceIn1000Ticks) << c.errorMs;
    }
}

TEST(Timer, RecoversFromASecondOfExtraLatency) {
    ManualClock clock(700);
    int nowMs = 0;
    for (int sentMs = 0; sentMs < 120000; sentMs += 40) {
        const int latencyMs = sentMs >= 5000 && sentMs < 6000 ? 200 : 0;
        // A late PCR holds up those behind it: the one sent at 5960 arrives at 6160, so those sent
        // from 6000 to 6160 follow without any wait.
        const int waitMs = std::max(sentMs + latencyMs - nowMs, 0);
        clock.advance(waitMs);
        nowMs += waitMs;
        clock.sync_pcr(50000 + sentMs, {});
        if (sentMs > 10000) {
            ASSERT_NEAR(msAfter(clock.now(), 50000 + sentMs), -700, 1);
        }
    }
}

/// A file reader's call on a thread of its own. The clock stands still unless the test moves it.
struct Reader {
    Reader(ManualClock& clock, StreamTime pcr)
        : thread([&clock, pcr, this](std::stop_token stop) {
              clock.sync_pcr(pcr, stop);
              done.set_value();
          }) {}

    bool returned() { return finished.wait_for(10s) == std::future_status::ready; }

    // Declared before the thread that sets it, so it exists when the thread starts and outlives
    // the join in the thread's destructor.
    std::promise<void> done;
    std::future<void> finished = done.get_future();
    std::jthread thread;  // a stop ends its wait
};

TEST(Timer, HoldsBackAFileReaderThatIsTwoDelaysAheadUntilItIsOneAhead) {
    ManualClock clock(700);
    clock.setFileMode(true);
    // The clock now stands at 100 - 700 = -600. 800 is exactly two delays ahead of that and
    // passes; 900 must wait until the clock reaches 200, which takes 800 ms.
    clock.sync_pcr(100, {});
    clock.sync_pcr(800, {});  // would never return if it waited: no time passes
    EXPECT_GE(advanceUntilDone(clock, [&] { clock.sync_pcr(900, {}); }), 800);

    // Recordings space their PCRs seconds apart: each must hold the reader back that long.
    const StreamTime before = clock.now();
    EXPECT_GE(advanceUntilDone(clock, [&] { clock.sync_pcr(before + 700 + 2500, {}); }), 2500);
}

TEST(Timer, LetsAFileReaderThatIsLessThanTwoDelaysAheadGoOn) {
    for (const int aheadMs : {-2300, -700, 0, 1400}) {
        ManualClock clock(700);
        clock.setFileMode(true);
        clock.sync_pcr(100000, {});
        clock.advance(3000);
        // The clock stands still from here, so a reader that waited would run into the time limit
        // of returned().
        Reader reader(clock, clock.now() + aheadMs);
        EXPECT_TRUE(reader.returned()) << aheadMs;
    }
}

TEST(Timer, AStopEndsTheWaitOfAFileReader) {
    ManualClock clock(700);
    clock.setFileMode(true);
    clock.sync_pcr(100, {});
    const StreamTime before = clock.now();
    Reader reader(clock, 90000);
    reader.thread.request_stop();
    const bool returned = reader.returned();
    EXPECT_TRUE(returned);
    EXPECT_EQ(clock.now(), before);
    if (!returned) clock.reset();  // so that the thread can end
}

TEST(Timer, AWaitEndsAtItsTimeOrByAResetOrAStop) {
    ManualClock clock;
    std::jthread abandoned([&](std::stop_token stop) { EXPECT_FALSE(clock.wait_until(5, stop)); });
    // Assigning an empty jthread requests a stop and joins the old thread; no time has passed, so
    // only the stop can end its wait.
    abandoned = {};
    clock.advance(10);
    EXPECT_GT(advanceUntilDone(clock, [&] { EXPECT_TRUE(clock.wait_until(100, {})); }), 100);

    // The resets are repeated because the first may come before the wait has begun.
    auto reached = std::async(std::launch::async, [&] { return clock.wait_until(100, {}); });
    while (reached.wait_for(1ms) != std::future_status::ready) clock.reset();
    EXPECT_FALSE(reached.get());
}

TEST(Timer, AWaitCountedFromAnEarlierMomentDoesNotWaitForTheTimeSinceAgain) {
    ManualClock clock;
    const StreamTime from = clock.now();
    clock.advance(51);
    auto due = std::async(std::launch::async, [&] { return clock.wait_until(50, from, {}); });
    ASSERT_EQ(due.wait_for(10s), std::future_status::ready);
    EXPECT_TRUE(due.get());
}

}  // namespace
}  // namespace ombrix::test
