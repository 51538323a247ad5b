#pragma once

#include <chrono>

namespace ombrix::platform {

/// Ticks on absolute monotonic deadlines, so that their count keeps to real time however busy the
/// machine is. They are delivered when their owner catches up, and it sleeps only until the tick
/// that it cares about: a thread woken for each one would cost as much as decoding television.
class Ticker {
public:
    using Clock = std::chrono::steady_clock;

    explicit Ticker(Clock::duration period) : period(period) {}

    /// Calls `tick` with the deadline of every tick that has come due since the last call.
    void catchUp(auto tick) {
        for (const auto now = Clock::now(); next <= now; next += period) {
            tick(next.time_since_epoch());
        }
    }

    /// When that many more ticks will have come due.
    Clock::time_point deadlineAfter(Clock::rep ticks) const { return next + (ticks - 1) * period; }

private:
    const Clock::duration period;
    Clock::time_point next = Clock::now();
};

}  // namespace ombrix::platform
