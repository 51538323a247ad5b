#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ombrix {

/// Writes one line to standard error: "[ticks] ", the formatted text and a line end.
/// The text begins with the component's name and a colon. Any thread may call it.
/// A line that comes many times a second is written once a second with its count (see `Log`).
[[gnu::format(printf, 1, 2)]] void logLine(const char* format, ...);

/// The lines with which a thread's body reports that it is set up and that it has ended.
void logThreadStarted(const char* component);
void logThreadFinished(const char* component);

/// Writes at once the counts of lines held back, and takes every line after it as new: for the
/// end of the program, or of one part of its log.
void flushLog();

/// A log that keeps a flood of one line from drowning the rest: any sender of bad datagrams, or a
/// stream that a decoder cannot read, may give the same complaint thousands of times a second.
///
/// Lines are the same when they differ only in their numbers, since floods often carry a changing
/// size, code or time. A line is written at once up to `kWrittenPerSecond` times within a second;
/// the rest of that second is counted, and once the second is over the last of them is written
/// with the count. While the flood goes on that is one line a second; the second after it ends
/// gives the last count, so nothing stays hidden for longer than that. Any thread may use it.
class Log {
public:
    using Ticks = std::uint32_t;
    using Clock = std::function<Ticks()>;
    /// Receives each line to write, without the time or the line end.
    using Sink = std::function<void(Ticks now, std::string_view line)>;

    /// A program table names up to 14 streams with a line each, and lines that come that often are
    /// worth reading; a line that comes more often than that within a second is a flood.
    static constexpr int kWrittenPerSecond = 16;
    static constexpr Ticks kSecondMs = 1000;
    /// Lines of this many kinds are followed at once; beyond that a new kind is written as it is.
    static constexpr std::size_t kKindsFollowed = 64;

    Log(Clock clock, Sink sink);

    void write(std::string text);
    /// Writes the counts whose second is over.
    void flush();
    /// Writes every count held back, whether its second is over or not, and forgets the lines.
    void flushAll();
    /// Writes the counts as their seconds end, for ever. Meant for a thread of its own.
    [[noreturn]] void flushAsTheyFallDue();

private:
    struct Kind {
        std::string pattern;
        Ticks since;
        int written;
        int heldBack;
        std::string last;
    };

    void flushLocked(Ticks now, bool all);
    std::optional<Ticks> nextDueLocked() const;

    const Clock clock;
    const Sink sink;
    std::mutex mutex;
    std::condition_variable heldBack;
    std::vector<Kind> kinds;
};

}  // namespace ombrix
