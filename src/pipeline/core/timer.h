#pragma once

#include <chrono>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <optional>
#include <stop_token>

#include "pipeline/core/stream_time.h"
#include "platform/ticker.h"

namespace ombrix {

/// The presentation clock. It advances by ticks alone and is slaved to the stream's program clock
/// reference (PCR), which it trails by the delay. Any thread may use it; its lock is an inner one.
class Timer {
public:
    /// Selects a clock whose owner calls tick(), and so decides how time passes.
    struct Manual {};

    /// A clock on the system's ticks, calibrated when this returns.
    explicit Timer(int delayMs);
    Timer(int delayMs, Manual);
    ~Timer();

    /// One tick of a manual clock, due at that time. The first ones measure the period.
    void tick(std::chrono::nanoseconds due);

    StreamTime now();

    /// The PCR that a live stream should be sending now; none until the first PCR.
    std::optional<StreamTime> expectedPcr();

    /// Waits until the clock has advanced by more than `aheadMs`.
    /// Returns false when a reset or a stop ended the wait first.
    bool wait_until(int aheadMs, const std::stop_token& stop);

    /// The same, counted from the moment `from` that the caller read from now(), so that time
    /// passing between the two calls is not waited for twice.
    bool wait_until(int aheadMs, StreamTime from, const std::stop_token& stop);

    /// The first PCR sets the clock. Later ones trim its speed or, in file mode, hold the caller
    /// back while it is more than two delays ahead; a stop ends that wait.
    void sync_pcr(StreamTime pcr, const std::stop_token& stop);

    void setFileMode(bool isFile);

    /// Forgets the stream, so that the next PCR is a first one, and ends every wait.
    void reset();

    /// Of a manual clock: whether a thread waits for it to pass a time that it has not reached,
    /// which its owner may then let come. A wait that a stop ended counts until then too.
    bool awaited();

private:
    static constexpr double kNever = std::numeric_limits<double>::infinity();

    std::unique_lock<std::mutex> lockAndCatchUp();
    void catchUp();
    void advance(std::chrono::nanoseconds due);
    platform::Ticker::Clock::time_point deadlineFor(double value) const;
    void wakeWaiters();
    void calibrate(std::chrono::nanoseconds due);
    void trim(StreamTime pcr);
    bool wait(std::unique_lock<std::mutex>& lock, int aheadMs, const std::stop_token& stop);

    const int delay;

    std::mutex mutex;
    std::condition_variable_any wakeUp;
    double clock = 0;                 // ms since the last reset
    double step = 0;                  // ms per tick, as trimmed
    double nominal_step = 0;          // ms per tick, as measured; 0 while calibrating
    double wake_at = kNever;          // of a manual clock: the earliest value that is waited for
    StreamTime offset = 0;            // stream time = offset + clock
    std::optional<double> last_sync;  // `clock` at the last PCR
    bool file_mode = false;
    unsigned resets = 0;
    unsigned wakeUps = 0;
    int calibrationTicks = 0;
    std::chrono::nanoseconds calibrationStart{};
    std::optional<platform::Ticker> ticker;  // none for a manual clock
};

}  // namespace ombrix
