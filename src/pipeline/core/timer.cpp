#include "pipeline/core/timer.h"

#include <SDL.h>

#include <algorithm>
#include <stdexcept>

#include "pipeline/core/log.h"

namespace ombrix {
namespace {

using namespace std::chrono_literals;

constexpr auto kTickPeriod = 1ms;
constexpr auto kCalibrationTimeout = 500ms;
constexpr int kCalibrationPeriods = 26;

constexpr double kMinTrimIntervalMs = 4;
constexpr double kTrimSpread = 10;  // an error is made good over this many PCR intervals
constexpr double kMaxTrimMsPerTick = 0.2;
constexpr double kMaxReaderSleepMs = 1000;

}  // namespace

Timer::Timer(int delayMs, Manual) : delay(delayMs) {}

Timer::Timer(int delayMs) : delay(delayMs) {
    ticker.emplace(kTickPeriod, [this](std::chrono::nanoseconds due) { tick(due); });
    std::unique_lock lock(mutex);
    if (!wakeUp.wait_for(lock, kCalibrationTimeout, [this] { return nominal_step > 0; })) {
        throw std::runtime_error("Timer: Failed to create timer!");
    }
    logLine("Timer: Created timer with delay %d in thread %u", delay, SDL_ThreadID());
}

Timer::~Timer() {
    if (ticker) logLine("Timer: Destroyed timer in thread %u", SDL_ThreadID());
}

void Timer::tick(std::chrono::nanoseconds due) {
    std::unique_lock lock(mutex);
    if (nominal_step <= 0) return calibrate(due);
    clock += step;
    if (std::nearbyint(clock) <= wake_at) return;
    wake_at = kNever;
    lock.unlock();
    wakeUp.notify_all();
}

// Measured between the times the ticks were due, so that a late one cannot bend the result.
void Timer::calibrate(std::chrono::nanoseconds due) {
    if (calibrationTicks == 0) calibrationStart = due;
    if (calibrationTicks++ < kCalibrationPeriods) return;
    const std::chrono::duration<double, std::milli> elapsed = due - calibrationStart;
    clock = step = nominal_step = elapsed.count() / kCalibrationPeriods;
    wakeUp.notify_all();
}

StreamTime Timer::now() const {
    const std::lock_guard lock(mutex);
    return toStreamTime(offset + clock);
}

std::optional<StreamTime> Timer::expected_pcr() const {
    const std::lock_guard lock(mutex);
    if (!last_sync) return std::nullopt;
    return toStreamTime(offset + clock + delay);
}

bool Timer::wait_until(int aheadMs, const std::stop_token& stop) {
    std::unique_lock lock(mutex);
    return wait(lock, aheadMs, stop);
}

bool Timer::wait(std::unique_lock<std::mutex>& lock, int aheadMs, const std::stop_token& stop) {
    const double until = std::nearbyint(clock) + aheadMs;
    const unsigned resetsBefore = resets;
    const bool over = wakeUp.wait(lock, stop, [&] {
        if (resets != resetsBefore || std::nearbyint(clock) > until) return true;
        wake_at = std::min(wake_at, until);
        return false;
    });
    return over && resets == resetsBefore;
}

void Timer::sync_pcr(StreamTime pcr, const std::stop_token& stop) {
    std::unique_lock lock(mutex);
    if (!last_sync) {
        offset = pcr - toStreamTime(clock) - static_cast<StreamTime>(delay);
    } else if (!file_mode) {
        trim(pcr);
    } else if (const double excess = exactMsAfter(pcr, toStreamTime(offset + clock)) - delay;
               excess > std::max(delay, 0)) {
        if (!wait(lock, static_cast<int>(std::min(excess, kMaxReaderSleepMs)), stop)) return;
    }
    last_sync = clock;
}

void Timer::trim(StreamTime pcr) {
    const double interval = clock - *last_sync;
    if (interval <= kMinTrimIntervalMs) return;
    const double error = exactMsAfter(pcr, offset + clock + delay);
    const double correction = error / (interval * kTrimSpread);
    step = nominal_step + std::clamp(correction, -kMaxTrimMsPerTick, kMaxTrimMsPerTick);
}

void Timer::set_file_mode(bool isFile) {
    const std::lock_guard lock(mutex);
    file_mode = isFile;
}

void Timer::reset() {
    const std::lock_guard lock(mutex);
    clock = 0;
    step = nominal_step;
    wake_at = kNever;
    offset = 0;
    last_sync.reset();
    ++resets;
    wakeUp.notify_all();
}

}  // namespace ombrix
