#pragma once

#include <chrono>
#include <thread>

#include "pipeline/core/timer.h"

namespace ombrix::test {

/// A calibrated clock that moves only when the test says so, one millisecond a tick. One thread at
/// a time advances it: a test that lets another advance it too does so only while it sees no
/// thread waiting for the clock (`awaited`).
class ManualClock : public Timer {
public:
    explicit ManualClock(int delayMs = 700) : Timer(delayMs, Manual{}) {
        while (now() == 0) advance(1);
    }

    void advance(int ticks) {
        for (int i = 0; i < ticks; ++i) tick(++elapsed);
    }

    /// Lets the clock run until `done`, a millisecond at a time and each only once a thread waits
    /// for it, so that what the threads do does not depend on how fast they run. `meanwhile` is
    /// called before each look. False when `done` has not come in all the time that a test waits.
    [[nodiscard]] bool runUntil(auto done, auto meanwhile) {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done()) {
            if (std::chrono::steady_clock::now() > giveUp) return false;
            meanwhile();
            if (awaited()) {
                advance(1);
            } else {
                std::this_thread::sleep_for(std::chrono::microseconds(50));
            }
        }
        return true;
    }
    [[nodiscard]] bool runUntil(auto done) {
        return runUntil(done, [] {});
    }

private:
    std::chrono::milliseconds elapsed{};
};

}  // namespace ombrix::test
