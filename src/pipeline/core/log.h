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
/// Lines of one kind differ at most in their numbers, since floods often carry a changing size,
/// code or time. Within a second, up to `kWrittenPerSecond` lines of a kind are written at once;
/// beyond those, a line whose text the kind has not written yet is still written, up to
/// `kWrittenPerSecond` such texts while the flood lasts: so numbers that say something new are
/// seen, and a flood of ever new numbers is held all the same. The rest is held back and counted.
/// The count is written before the next line that is written, or once the kind's second is over:
/// the last line that it counts, stamped with that line's time, with how many lines it stands for,
/// within how many ms, and how many of them had numbers that were not written. So the log stays in
/// the order of time and says when the lines came. While the flood goes on, all of each further
/// second is counted, one line a second; a second without the kind forgets it. Any thread may use
/// it.
class Log {
public:
    using Ticks = std::uint32_t;
    using Clock = std::function<Ticks()>;
    /// Receives each line to write, without the time or the line end.
    using Sink = std::function<void(Ticks at, std::string_view line)>;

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
    /// The lines of a kind held back since its last count.
    struct HeldBack {
        int lines = 0;
        int withOtherNumbers = 0;  // whose text was not written
        Ticks first = 0;
        Ticks last = 0;
        std::string lastText;
    };

    struct Kind {
        std::string pattern;
        Ticks since;                            // the start of its current second
        int written;                            // lines written in that second
        bool flooded;                           // a line of that second was held back
        int newTextsWritten;                    // while the flood lasts
        std::vector<std::size_t> writtenTexts;  // hashes of the texts written while it lasts
        HeldBack held;
    };

    /// Whether a line of that kind is written at once, by whether its text was written already.
    static bool writesAtOnce(const Kind& kind, bool newText);
    /// Writes the counts held back, in the order of their last lines: all of them, or those of the
    /// kinds whose second is over by then.
    void writeCountsLocked(std::optional<Ticks> secondsEndedBy);
    /// Writes the counts whose second is over; starts a new second for a kind that flooded the
    /// last one, and forgets the others.
    void endSecondsLocked(Ticks now);
    std::optional<Ticks> nextDueLocked() const;

    const Clock clock;
    const Sink sink;
    std::mutex mutex;
    /// Told when a count starts to wait for its second to end.
    std::condition_variable countPending;
    std::vector<Kind> kinds;
};

}  // namespace ombrix
