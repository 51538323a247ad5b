/*
 * Runs a callback at a fixed period, computing each deadline from the previous one and not from
 * the time of waking, so that lateness does not add up.
 */
#include "platform/ticker.h"

#include <cerrno>
#include <ctime>

namespace ombrix::platform {
namespace {

void sleepUntil(std::chrono::nanoseconds monotonicTime) {
    // Rounding down keeps the rest between 0 and 999,999,999 ns, as timespec requires: 2.5 s
    // becomes 2 and 500,000,000.
    const auto seconds = std::chrono::floor<std::chrono::seconds>(monotonicTime);
    const timespec deadline{seconds.count(), (monotonicTime - seconds).count()};
    // The deadline is absolute, so a wait that a signal cuts short resumes with the same value.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
    }
}

}  // namespace

Ticker::Ticker(std::chrono::nanoseconds period, Callback callback)
    : thread([period, callback = std::move(callback)](std::stop_token stop) {
          auto due = std::chrono::steady_clock::now().time_since_epoch();
          while (!stop.stop_requested()) {
              callback(due);
              due += period;
              sleepUntil(due);
          }
      }) {}

}  // namespace ombrix::platform
