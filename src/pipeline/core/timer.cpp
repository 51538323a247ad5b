#include "pipeline/core/timer.h"

#include <SDL.h>

#include <algorithm>
#include <thread>

#include "pipeline/core/log.h"

namespace ombrix {
namespace {

using namespace std::chrono_literals;

constexpr auto kTickPeriod = 1ms;
constexpr int kCalibrationPeriods = 26;

constexpr double kMinTrimIntervalMs = 4;
constexpr double kTrimSpread = 10;  // an error is made good over this many PCR intervals
constexpr double kMaxTrimMsPerTick = 0.2;
// A file reader that is ahead sleeps until it is one delay ahead, but no longer than PCRs may lie
// apart: recordings space them up to 2.4 s, and the demultiplexer steps over larger leaps. A
// shorter limit would let the reader run further ahead at every PCR. A stop or a reset ends it.
constexpr double kMaxReaderSleepMs = 10000;

}  // namespace

Timer::Timer(int delayMs, Manual) : delay(delayMs) {}

Timer::Timer(int delayMs) : delay(delayMs), ticker(kTickPeriod) {
    std::this_thread::sleep_until(ticker->deadlineAfter(kCalibrationPeriods + 1));
    catchUp();
    logLine("Timer: Created timer with delay %d in thread %u", delay, SDL_ThreadID());
}

Timer::~Timer() {
    if (ticker) logLine("Timer: Destroyed timer in thread %u", SDL_ThreadID());
}

void Timer::tick(std::chrono::nanoseconds due) {
    const std::lock_guard lock(mutex);
    advance(due);
    if (std::nearbyint(clock) > wake_at) wakeWaiters();
}

std::unique_lock<std::mutex> Timer::lockAndCatchUp() {
    std::unique_lock lock(mutex);
    catchUp();
    return lock;
}

void Timer::catchUp() {
    if (ticker) ticker->catchUp([this](std::chrono::nanoseconds due) { advance(due); });
}

void Timer::advance(std::chrono::nanoseconds due) {
    if (nominal_step <= 0) return calibrate(due);
    clock += step;
}

// Measured between the times the ticks were due, so that a late one cannot bend the result.
void Timer::calibrate(std::chrono::nanoseconds due) {
    if (calibrationTicks == 0) calibrationStart = due;
    if (calibrationTicks++ < kCalibrationPeriods) return;
    const std::chrono::duration<double, std::milli> elapsed = due - calibrationStart;
    clock = step = nominal_step = elapsed.count() / kCalibrationPeriods;
}

StreamTime Timer::now() {
    const auto lock = lockAndCatchUp();
    return toStreamTime(offset + clock);
}

std::optional<StreamTime> Timer::expectedPcr() {
    const auto lock = lockAndCatchUp();
    if (!last_sync) return std::nullopt;
    return toStreamTime(offset + clock + delay);
}

bool Timer::wait_until(int aheadMs, const std::stop_token& stop) {
    auto lock = lockAndCatchUp();
    return wait(lock, aheadMs, stop);
}

bool Timer::wait_until(int aheadMs, StreamTime from, const std::stop_token& stop) {
    auto lock = lockAndCatchUp();
    return wait(lock, aheadMs - msAfter(toStreamTime(offset + clock), from), stop);
}

bool Timer::wait(std::unique_lock<std::mutex>& lock, int aheadMs, const std::stop_token& stop) {
    const double until = std::nearbyint(clock) + aheadMs;
    for (const unsigned resetsBefore = resets; resets == resetsBefore; catchUp()) {
        if (std::nearbyint(clock) > until) return true;
        if (stop.stop_requested()) break;
        const auto woken = [this, before = wakeUps] { return wakeUps != before; };
        if (ticker) {
            wakeUp.wait_until(lock, stop, deadlineFor(until), woken);
        } else {
            wake_at = std::min(wake_at, until);
            wakeUp.wait(lock, stop, woken);
        }
    }
    return false;
}

/// When the clock will have passed that value, at its present speed.
platform::Ticker::Clock::time_point Timer::deadlineFor(double value) const {
    return ticker->deadlineAfter(
        std::max(std::llrint(std::ceil((value + 0.5 - clock) / step)), 1LL));
}

void Timer::wakeWaiters() {
    wake_at = kNever;
    ++wakeUps;
    wakeUp.notify_all();
}

void Timer::sync_pcr(StreamTime pcr, const std::stop_token& stop) {
    auto lock = lockAndCatchUp();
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
    const double stepBefore = step;
    step = nominal_step + std::clamp(correction, -kMaxTrimMsPerTick, kMaxTrimMsPerTick);
    if (step > stepBefore) wakeWaiters();  // they have planned to sleep too long
}

void Timer::setFileMode(bool isFile) {
    const std::lock_guard lock(mutex);
    file_mode = isFile;
}

bool Timer::awaited() {
    const std::lock_guard lock(mutex);
    return wake_at != kNever;
}

void Timer::reset() {
    const auto lock = lockAndCatchUp();
    clock = 0;
    step = nominal_step;
    offset = 0;
    last_sync.reset();
    ++resets;
    wakeWaiters();
}

}  // namespace ombrix
