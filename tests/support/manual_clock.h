#pragma once

#include <chrono>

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

private:
    std::chrono::milliseconds elapsed{};
};

}  // namespace ombrix::test
