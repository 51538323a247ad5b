#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace ombrix::platform {

/// Calls a function on a thread of its own once per period, until it is destroyed.
/// The deadlines are absolute: ticks that a busy machine held up are made up at once, so their
/// count keeps to real time.
class Ticker {
public:
    /// Receives the monotonic time at which the tick was due, however late it is delivered.
    using Callback = std::function<void(std::chrono::nanoseconds due)>;

    Ticker(std::chrono::nanoseconds period, Callback callback);

private:
    std::jthread thread;
};

}  // namespace ombrix::platform
