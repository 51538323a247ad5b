#include "pipeline/core/log.h"

#include <SDL.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <thread>

namespace ombrix {
namespace {

constexpr bool isDigit(char character) {
    return character >= '0' && character <= '9';
}

constexpr bool isHexDigit(char character) {
    return isDigit(character) || (character >= 'a' && character <= 'f') ||
           (character >= 'A' && character <= 'F');
}

/// The text with each number, decimal or "0x" and hexadecimal, standing as one "#".
std::string patternOf(std::string_view text) {
    std::string pattern;
    for (std::size_t at = 0; at < text.size();) {
        if (!isDigit(text[at])) {
            pattern += text[at++];
            continue;
        }
        const bool hex =
            text.substr(at).starts_with("0x") && at + 2 < text.size() && isHexDigit(text[at + 2]);
        at += hex ? 2 : 0;
        while (at < text.size() && (hex ? isHexDigit(text[at]) : isDigit(text[at]))) ++at;
        pattern += '#';
    }
    return pattern;
}

void writeToStandardError(Log::Ticks now, std::string_view line) {
    std::fprintf(stderr, "[%d] %.*s\n", static_cast<int>(now), static_cast<int>(line.size()),
                 line.data());
}

Log& standardLog() {
    // Never destroyed, since a thread may still write while the program's statics go.
    static Log* const log = new Log(SDL_GetTicks, writeToStandardError);
    [[maybe_unused]] static const bool flusherStarted = [] {
        std::thread([] {
            sigset_t all;
            sigfillset(&all);
            pthread_sigmask(SIG_BLOCK, &all, nullptr);  // signals are for the program's own threads
            log->flushAsTheyFallDue();
        }).detach();
        return true;
    }();
    return *log;
}

}  // namespace

Log::Log(Clock clock, Sink sink) : clock(std::move(clock)), sink(std::move(sink)) {}

void Log::write(std::string text) {
    const std::lock_guard lock(mutex);
    const Ticks now = clock();
    flushLocked(now, false);  // so that a count comes before the lines after it

    std::string pattern = patternOf(text);
    const auto kind = std::ranges::find(kinds, pattern, &Kind::pattern);
    if (kind == kinds.end()) {
        if (kinds.size() < kKindsFollowed) kinds.push_back({std::move(pattern), now, 1, 0, {}});
        return sink(now, text);
    }
    if (kind->written < kWrittenPerSecond) {
        ++kind->written;
        return sink(now, text);
    }
    if (kind->heldBack++ == 0) heldBack.notify_all();
    kind->last = std::move(text);
}

void Log::flush() {
    const std::lock_guard lock(mutex);
    flushLocked(clock(), false);
}

void Log::flushAll() {
    const std::lock_guard lock(mutex);
    flushLocked(clock(), true);
    kinds.clear();
}

void Log::flushAsTheyFallDue() {
    std::unique_lock lock(mutex);
    for (;;) {
        flushLocked(clock(), false);
        const auto due = nextDueLocked();
        if (!due) {
            heldBack.wait(lock);
            continue;
        }
        // At most a second, in case the clock jumps, as it does when the program starts it.
        const auto waitMs = static_cast<std::int32_t>(*due - clock());
        const auto cappedMs = std::clamp<std::int32_t>(waitMs, 1, kSecondMs);
        heldBack.wait_for(lock, std::chrono::milliseconds(cappedMs));
    }
}

void Log::flushLocked(Ticks now, bool all) {
    std::erase_if(kinds, [&](Kind& kind) {
        const bool over = now - kind.since >= kSecondMs;
        if (kind.heldBack == 0) return over;
        if (!over && !all) return false;
        char count[64];
        std::snprintf(count, sizeof count, " (%d more such lines in %u ms)", kind.heldBack,
                      static_cast<unsigned>(now - kind.since));
        sink(now, kind.last + count);
        // While the flood goes on, all of the next second is counted.
        kind.since = now;
        kind.written = kWrittenPerSecond;
        kind.heldBack = 0;
        return false;
    });
}

std::optional<Log::Ticks> Log::nextDueLocked() const {
    std::optional<Ticks> due;
    for (const Kind& kind : kinds) {
        const Ticks end = kind.since + kSecondMs;
        if (kind.heldBack > 0 && (!due || static_cast<std::int32_t>(end - *due) < 0)) due = end;
    }
    return due;
}

void logLine(const char* format, ...) {
    char text[8192];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    standardLog().write(text);
}

void logThreadStarted(const char* component) {
    logLine("%s: (ThreadID: %u) init complete", component, SDL_ThreadID());
}

void logThreadFinished(const char* component) {
    logLine("%s: (ThreadID: %u) finish complete", component, SDL_ThreadID());
}

void flushLog() {
    standardLog().flushAll();
}

}  // namespace ombrix
