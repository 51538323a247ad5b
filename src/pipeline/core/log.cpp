/*
 * Writes log lines to standard error and thins out floods. Each line is reduced to a pattern,
 * under which its kind's record says whether it is written now or counted. Counts leave by two
 * ways: ahead of the next line written, or through a background thread that sleeps until the
 * earliest of them is due. One mutex covers the records and the output, so lines from several
 * threads do not mix.
 */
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
    // "size 0x1F at 12" becomes "size # at #". An "0x" with no hexadecimal digit after it counts
    // as the number 0 and a letter, so "0xg" gives "#xg".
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
    // The length is passed because a string_view need not end in a zero.
    std::fprintf(stderr, "[%d] %.*s\n", static_cast<int>(now), static_cast<int>(line.size()),
                 line.data());
}

Log& standardLog() {
    // Never destroyed, since a thread may still write while the program's statics go.
    static Log* const log = new Log(SDL_GetTicks, writeToStandardError);
    // The static's initializer runs once, even when several threads log their first line together.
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

// Both functions are called with the mutex held, so neither may write to this same log.
Log::Log(Clock clock, Sink sink) : clock(std::move(clock)), sink(std::move(sink)) {}

bool Log::writesAtOnce(const Kind& kind, bool newText) {
    // After 16 equal lines the 17th is held, yet one with another number still passes, as just one
    // text has been used up. After 16 different texts a 17th is held too.
    return newText ? kind.newTextsWritten < kWrittenPerSecond : kind.written < kWrittenPerSecond;
}

void Log::write(std::string text) {
    const std::lock_guard lock(mutex);
    const Ticks now = clock();
    // This comes before the search, since it may erase kinds and so invalidate an iterator.
    endSecondsLocked(now);

    std::string pattern = patternOf(text);
    const std::size_t textHash = std::hash<std::string>{}(text);
    const auto kind = std::ranges::find(kinds, pattern, &Kind::pattern);
    const bool newText = kind == kinds.end() || std::ranges::find(kind->writtenTexts, textHash) ==
                                                    kind->writtenTexts.end();
    if (kind != kinds.end() && !writesAtOnce(*kind, newText)) {
        HeldBack& held = kind->held;
        // The first line held starts the count's time span and wakes the flusher, which may be
        // sleeping without a limit.
        if (held.lines++ == 0) {
            held.first = now;
            countPending.notify_all();
        }
        held.withOtherNumbers += newText;
        held.last = now;
        held.lastText = std::move(text);
        kind->flooded = true;
        return;
    }

    // This empties the counts but keeps the kinds, so the iterator found above stays valid.
    writeCountsLocked(std::nullopt);  // whatever was held back came before this line
    sink(now, text);
    // With 64 kinds followed, a further kind leaves no record and is therefore not limited.
    if (kind == kinds.end()) {
        if (kinds.size() < kKindsFollowed)
            kinds.push_back({std::move(pattern), now, 1, false, 1, {textHash}, {}});
        return;
    }
    ++kind->written;
    if (newText) {
        ++kind->newTextsWritten;
        kind->writtenTexts.push_back(textHash);
    }
}

void Log::flush() {
    const std::lock_guard lock(mutex);
    endSecondsLocked(clock());
}

void Log::flushAll() {
    const std::lock_guard lock(mutex);
    writeCountsLocked(std::nullopt);
    kinds.clear();
}

void Log::flushAsTheyFallDue() {
    std::unique_lock lock(mutex);
    for (;;) {
        endSecondsLocked(clock());
        const auto due = nextDueLocked();
        if (!due) {
            // Waiting releases the mutex. Each waking starts again from the clock, so a spurious
            // one does no harm.
            countPending.wait(lock);
            continue;
        }
        // At most a second, in case the clock jumps, as it does when the program starts it.
        const auto waitMs = static_cast<std::int32_t>(*due - clock());
        // A time already reached gives zero or less, which becomes 1 ms.
        const auto cappedMs = std::clamp<std::int32_t>(waitMs, 1, kSecondMs);
        countPending.wait_for(lock, std::chrono::milliseconds(cappedMs));
    }
}

void Log::writeCountsLocked(std::optional<Ticks> secondsEndedBy) {
    std::vector<Kind*> counted;  // no allocation while nothing is held back, as is usual
    for (Kind& kind : kinds) {
        // Unsigned subtraction survives the wrap: from 4294967040 to 744 is 256 + 744 = 1000 ms,
        // so the count is due.
        const bool due = !secondsEndedBy || *secondsEndedBy - kind.since >= kSecondMs;
        if (kind.held.lines > 0 && due) counted.push_back(&kind);
    }
    // The times may wrap around; a count waits for a second at most, so the difference orders them.
    std::ranges::stable_sort(counted, [](const Kind* one, const Kind* other) {
        return static_cast<std::int32_t>(one->held.last - other->held.last) < 0;
    });
    for (Kind* kind : counted) {
        const HeldBack& held = kind->held;
        char count[128];
        if (held.withOtherNumbers == 0) {
            std::snprintf(count, sizeof count, " (%d more such lines in %u ms)", held.lines,
                          static_cast<unsigned>(held.last - held.first));
        } else {
            std::snprintf(count, sizeof count,
                          " (%d more such lines in %u ms, %d of them with other numbers)",
                          held.lines, static_cast<unsigned>(held.last - held.first),
                          held.withOtherNumbers);
        }
        sink(held.last, held.lastText + count);
        kind->held = {};
    }
}

void Log::endSecondsLocked(Ticks now) {
    // Counts go out first, because erasing a kind would lose the lines it still holds.
    writeCountsLocked(now);
    std::erase_if(kinds, [&](Kind& kind) {
        if (now - kind.since < kSecondMs) return false;
        if (!kind.flooded) return true;
        // While the flood goes on, all of the next second is counted.
        kind.since = now;
        // With the allowance used up, texts already written are held from the first line on. The
        // allowance for new texts is not renewed.
        kind.written = kWrittenPerSecond;
        kind.flooded = false;
        return false;
    });
}

// Finds the earliest end among kinds that hold lines; none means that the flusher can sleep until
// it is told.
std::optional<Log::Ticks> Log::nextDueLocked() const {
    std::optional<Ticks> due;
    for (const Kind& kind : kinds) {
        const Ticks end = kind.since + kSecondMs;
        if (kind.held.lines > 0 && (!due || static_cast<std::int32_t>(end - *due) < 0)) due = end;
    }
    return due;
}

void logLine(const char* format, ...) {
    char text[8192];
    va_list arguments;
    va_start(arguments, format);
    // Longer text is cut to 8191 characters and the final zero.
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
