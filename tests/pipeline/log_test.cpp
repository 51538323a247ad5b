/*
 * Drives a Log with a time set by hand and checks what comes out when lines of one kind are
 * written too often. The first six tests go through LogBench: they set now, write lines, flush,
 * then take and clear what was written. A held-back count comes out when a test flushes or when a
 * later line pushes it out. The last two tests use the program's own log, with threads or
 * datagrams, so they poll for the counts and check sums and bounds instead of exact lines.
 */
#include "pipeline/core/log.h"

#include <gmock/gmock.h>

#include <sstream>
#include <thread>

#include "pipeline/source/udp_source.h"
#include "support/files.h"
#include "support/manual_clock.h"
#include "support/network.h"
#include "support/waiting.h"

namespace ombrix::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using Lines = std::vector<std::string>;

struct LogBench {
    /// The lines written since the last call, each after its time.
    Lines taken() { return std::exchange(lines, {}); }

    // Both ends are included, and all lines get the present time. The format reaches snprintf as a
    // bare pointer, so it must end in a null and hold one int conversion; text beyond 99
    // characters would be cut.
    void flood(std::string_view format, int from, int to) {
        for (int number = from; number <= to; ++number) {
            char text[100];
            std::snprintf(text, sizeof text, format.data(), number);
            log.write(text);
        }
    }

    Log::Ticks now = 5000;
    Lines lines;
    // Declared last because its callbacks reach now and lines through this: members are built in
    // order and destroyed in reverse, so both exist as long as the log does.
    Log log{[this] { return now; },
            [this](Log::Ticks at, std::string_view line) {
                lines.push_back(std::to_string(at) + ' ' + std::string(line));
            }};
};

Lines numbered(std::string_view format, int from, int to, Log::Ticks at) {
    Lines lines;
    for (int number = from; number <= to; ++number) {
        char text[100];
        std::snprintf(text, sizeof text, format.data(), number);
        lines.push_back(std::to_string(at) + ' ' + text);
    }
    return lines;
}

TEST(Log, WritesAFloodOnceASecondWithItsCount) {
    constexpr std::string_view kDatagram = "udpSource: Datagram of %d bytes is too large, dropped!";
    LogBench bench;
    // Of these 20 lines the first 16, up to 1516, are written at once and 1517 to 1520 are held
    // back.
    bench.flood(kDatagram, 1501, 1520);
    bench.now = 5400;
    // Held back too, which makes six. 1501 and 1502 have been written before, so only the four
    // from 1517 to 1520 count as having other numbers.
    bench.flood(kDatagram, 1501, 1502);
    EXPECT_EQ(bench.taken(), numbered(kDatagram, 1501, 1516, 5000));

    // The second runs from the flood's first line at 5000: a flush at 5999 gives nothing, one at
    // 6000 gives the count.
    bench.now = 5999;
    bench.log.flush();
    EXPECT_THAT(bench.taken(), IsEmpty());
    bench.now = 6000;
    bench.log.flush();
    EXPECT_THAT(bench.taken(),
                ElementsAre("5400 udpSource: Datagram of 1502 bytes is too large, dropped! "
                            "(6 more such lines in 400 ms, 4 of them with other numbers)"));

    // While it goes on, all of each second is counted; the second after its end gives the rest.
    bench.now = 6500;
    // The flood is still going, so no new 16 lines are allowed; these three are only counted.
    bench.flood(kDatagram, 1501, 1503);
    bench.now = 7100;
    bench.log.flush();
    EXPECT_THAT(bench.taken(),
                ElementsAre("6500 udpSource: Datagram of 1503 bytes is too large, dropped! "
                            "(3 more such lines in 0 ms)"));
    bench.now = 9000;
    bench.log.flush();
    EXPECT_THAT(bench.taken(), IsEmpty());
    // A whole second has passed without such a line, so the flood is over and this one is written
    // at once.
    bench.flood(kDatagram, 7, 7);
    EXPECT_EQ(bench.taken(), numbered(kDatagram, 7, 7, 9000));
}

TEST(Log, WritesALineOfAFloodWhoseNumbersAreNew) {
    constexpr std::string_view kError = "mpeg_audio: Error while decoding frame: 0x%x!";
    LogBench bench;
    bench.flood(kError, 0x101, 0x101);
    // With the line before, 31 equal lines: 16 are written and 15 held back.
    for (int line = 0; line < 30; ++line)
        bench.log.write("mpeg_audio: Error while decoding frame: 0x101!");
    bench.now = 5100;
    // The 16 lines written so far all had one number, so a new number still gets through, after
    // the count of 15 that it pushes out. Its repeat is held back.
    bench.flood(kError, 0x235, 0x235);
    bench.flood(kError, 0x235, 0x235);
    bench.now = 6200;  // the flood goes on in its second second
    // 0x101 is remembered from the first second and only counted; 0x3FF is new, so it is written,
    // with that count before it.
    bench.flood(kError, 0x101, 0x101);
    bench.flood(kError, 0x3FF, 0x3FF);
    bench.log.flushAll();
    Lines expected(16, "5000 mpeg_audio: Error while decoding frame: 0x101!");
    expected.insert(
        expected.end(),
        {"5000 mpeg_audio: Error while decoding frame: 0x101! (15 more such lines in 0 ms)",
         "5100 mpeg_audio: Error while decoding frame: 0x235!",
         "5100 mpeg_audio: Error while decoding frame: 0x235! (1 more such lines in 0 ms)",
         "6200 mpeg_audio: Error while decoding frame: 0x101! (1 more such lines in 0 ms)",
         "6200 mpeg_audio: Error while decoding frame: 0x3ff!"});
    EXPECT_EQ(bench.taken(), expected);
}

TEST(Log, WritesACountWithTheTimeOfItsLastLineBeforeAnyLaterLine) {
    constexpr std::string_view kDrop = "Renderer: Picture %d is late, dropped";
    LogBench bench;
    bench.flood(kDrop, 1, 16);
    bench.now = 5100;
    // The span of a count starts at its first held-back line, here 5100, and not at the flood's
    // start: 5300 - 5100 = 200 ms.
    bench.flood(kDrop, 17, 18);
    bench.now = 5300;
    bench.flood(kDrop, 19, 19);
    bench.now = 5400;
    // A line of another kind pushes the count out first, so the times in the output do not go
    // back. Picture 20 then starts a new count.
    bench.log.write("udpSource: Error 0x1F on 2 of 3");
    bench.now = 5600;
    bench.flood(kDrop, 20, 20);
    bench.now = 5700;
    bench.log.write("udpSource: Error 0x2e on 4 of 5");
    bench.log.write("udpSource: Failure 0x1F on 2 of 3");
    bench.now = 6000;
    bench.log.flush();
    Lines expected = numbered(kDrop, 1, 16, 5000);
    expected.insert(
        expected.end(),
        {"5300 Renderer: Picture 19 is late, dropped (3 more such lines in 200 ms, 3 of them with "
         "other numbers)",
         "5400 udpSource: Error 0x1F on 2 of 3",
         "5600 Renderer: Picture 20 is late, dropped (1 more such lines in 0 ms, 1 of them with "
         "other numbers)",
         "5700 udpSource: Error 0x2e on 4 of 5", "5700 udpSource: Failure 0x1F on 2 of 3"});
    EXPECT_EQ(bench.taken(), expected);
}

TEST(Log, WritesWhatItHeldBackAsTheProgramEnds) {
    LogBench bench;
    bench.flood("mpeg_audio: Error while decoding frame: 0x%x!", 0x101, 0x101 + 99);
    bench.taken();
    bench.now += 10;
    // flushAll does not wait for the second to end. The count keeps the time of its last line,
    // 5000, though it is now 5010.
    bench.log.flushAll();
    EXPECT_THAT(bench.taken(), ElementsAre("5000 mpeg_audio: Error while decoding frame: 0x164! "
                                           "(84 more such lines in 0 ms, 84 of them with other "
                                           "numbers)"));
    bench.log.flushAll();
    EXPECT_THAT(bench.taken(), IsEmpty());
    // flushAll also ended the flood, so this line is written although 16 of its kind went out 10
    // ms ago.
    bench.log.write("mpeg_audio: Error while decoding frame: 0x101!");
    EXPECT_THAT(bench.taken(), ElementsAre("5010 mpeg_audio: Error while decoding frame: 0x101!"));
}

TEST(Log, TheTimeCanWrapAround) {
    LogBench bench;
    // 256 ms before the 32-bit time returns to 0. The held-back lines come at 0xFFFFFFF0 and 0x10,
    // which are 32 ms apart only when the difference wraps too.
    bench.now = 0xFFFFFF00;
    bench.flood("ac3_audio: A52 block error %d", 1, 16);
    bench.now = 0xFFFFFFF0;
    bench.flood("ac3_audio: A52 block error %d", 1, 1);
    bench.now = 0x10;
    bench.flood("ac3_audio: A52 block error %d", 2, 2);
    bench.taken();
    bench.now = 0x2E7;  // 999 ms after the first
    bench.log.flush();
    EXPECT_THAT(bench.taken(), IsEmpty());
    bench.now += 1;
    bench.log.flush();
    EXPECT_THAT(bench.taken(),
                ElementsAre("16 ac3_audio: A52 block error 2 (2 more such lines in 32 ms)"));
}

TEST(Log, ManyKindsAreWrittenEvenWhenTooManyToFollow) {
    LogBench bench;
    for (int kind = 0; kind < 200; ++kind) bench.log.write(std::string(kind + 1, 'x'));
    EXPECT_EQ(bench.taken().size(), 200U);
}

/// The sum of the counts of the held-back lines in the text that begin with `start`.
int heldBackIn(const std::string& text, const std::string& start) {
    int sum = 0;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        // Searched from the end, as the message may hold parentheses of its own. stoi reads the
        // digits after the bracket and stops at the space.
        const auto count = line.rfind(" (");
        if (line.find("] " + start) != line.npos && count != line.npos &&
            line.find(" more such lines in ", count) != line.npos)
            sum += std::stoi(line.substr(count + 2));
    }
    return sum;
}

TEST(Log, ThreadsFloodingTheProgramsLogGiveAFewLinesAndTheWholeCount) {
    constexpr int kThreads = 4, kLinesEach = 500;
    const CapturedLog log;
    {
        // The threads are joined as this block ends, so all 2000 lines have been handed over
        // before the sum is checked.
        std::vector<std::jthread> threads;
        for (int thread = 0; thread < kThreads; ++thread)
            threads.emplace_back([thread] {
                for (int line = 0; line < kLinesEach; ++line)
                    logLine("Flood: line %d from thread %d", line, thread);
            });
    }
    const int heldBack = kThreads * kLinesEach - Log::kWrittenPerSecond;
    EXPECT_TRUE(eventually([&] { return heldBackIn(log.text(), "Flood: ") == heldBack; }));
    // The 10 leaves room for the lines with counts, which begin with the same words.
    EXPECT_LE(countOf(log.text(), "Flood: "), Log::kWrittenPerSecond + 10);
}

TEST(Log, ASenderOfOversizedDatagramsCannotFloodIt) {
    constexpr int kOversized = 200;
    const TempDir directory;
    ManualClock clock;
    event_queue events;
    StreamObserver nobody;
    const CapturedLog log;
    udpSource source({clock, events, nobody}, "", directory / "a.ts");
    ASSERT_TRUE(source.open("239.1.1.1:1234"));
    std::vector<Datagram> datagrams;
    for (int size = 1501; size < 1501 + kOversized; ++size) datagrams.push_back({{}, Bytes(size)});
    // Sent last and the only one small enough to record, so once the file holds it the source has
    // got past the oversized ones.
    datagrams.push_back({{}, Bytes(12, 7)});
    const Sender sender("239.1.1.1:1234", datagrams);
    ASSERT_TRUE(eventually([&] { return readBytes(directory / "a.ts") == Bytes(12, 7); }));

    // The newline leaves out lines with a count, which go on after these words; heldBackIn adds
    // those up, so no datagram is counted twice.
    const auto written = [&] { return countOf(log.text(), "bytes is too large, dropped!\n"); };
    EXPECT_LE(written(), Log::kWrittenPerSecond);
    EXPECT_TRUE(eventually(
        [&] { return written() + heldBackIn(log.text(), "udpSource: Datagram") == kOversized; }));
}

}  // namespace
}  // namespace ombrix::test
