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

    void flood(std::string_view format, int from, int to) {
        for (int number = from; number <= to; ++number) {
            char text[100];
            std::snprintf(text, sizeof text, format.data(), number);
            log.write(text);
        }
    }

    Log::Ticks now = 5000;
    Lines lines;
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
    bench.flood(kDatagram, 1501, 1520);
    bench.log.write("udpSource: Error 0x1F on 2 of 3");
    bench.log.write("udpSource: Error 0x2e on 4 of 5");
    bench.log.write("udpSource: Failure 0x1F on 2 of 3");
    Lines expected = numbered(kDatagram, 1501, 1516, 5000);
    expected.insert(expected.end(),
                    {"5000 udpSource: Error 0x1F on 2 of 3", "5000 udpSource: Error 0x2e on 4 of 5",
                     "5000 udpSource: Failure 0x1F on 2 of 3"});
    EXPECT_EQ(bench.taken(), expected);

    bench.now = 5999;
    bench.log.flush();
    EXPECT_THAT(bench.taken(), IsEmpty());
    bench.now = 6000;
    bench.log.flush();
    EXPECT_THAT(bench.taken(),
                ElementsAre("6000 udpSource: Datagram of 1520 bytes is too large, dropped! "
                            "(4 more such lines in 1000 ms)"));

    // While it goes on, all of each second is counted; the second after its end gives the rest.
    bench.now = 6500;
    bench.flood(kDatagram, 1, 3);
    bench.now = 7100;
    bench.log.write("Main: Ending..");
    EXPECT_THAT(bench.taken(),
                ElementsAre("7100 udpSource: Datagram of 3 bytes is too large, dropped! "
                            "(3 more such lines in 1100 ms)",
                            "7100 Main: Ending.."));
    bench.now = 9000;
    bench.log.flush();
    EXPECT_THAT(bench.taken(), IsEmpty());
    bench.flood(kDatagram, 7, 7);
    EXPECT_EQ(bench.taken(), numbered(kDatagram, 7, 7, 9000));
}

TEST(Log, WritesWhatItHeldBackAsTheProgramEnds) {
    LogBench bench;
    bench.flood("mpeg_audio: Error while decoding frame: 0x%x!", 0x101, 0x101 + 99);
    bench.taken();
    bench.now += 10;
    bench.log.flushAll();
    EXPECT_THAT(bench.taken(), ElementsAre("5010 mpeg_audio: Error while decoding frame: 0x164! "
                                           "(84 more such lines in 10 ms)"));
    bench.log.flushAll();
    EXPECT_THAT(bench.taken(), IsEmpty());
    bench.log.write("mpeg_audio: Error while decoding frame: 0x101!");
    EXPECT_THAT(bench.taken(), ElementsAre("5010 mpeg_audio: Error while decoding frame: 0x101!"));
}

TEST(Log, TheTimeCanWrapAround) {
    LogBench bench;
    bench.now = 0xFFFFFF00;
    bench.flood("ac3_audio: A52 block error %d", 1, 17);
    bench.taken();
    bench.now = 0x2E7;  // 999 ms later
    bench.log.flush();
    EXPECT_THAT(bench.taken(), IsEmpty());
    bench.now += 1;
    bench.log.flush();
    EXPECT_THAT(bench.taken(),
                ElementsAre("744 ac3_audio: A52 block error 17 (1 more such lines in 1000 ms)"));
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
        std::vector<std::jthread> threads;
        for (int thread = 0; thread < kThreads; ++thread)
            threads.emplace_back([thread] {
                for (int line = 0; line < kLinesEach; ++line)
                    logLine("Flood: line %d from thread %d", line, thread);
            });
    }
    const int heldBack = kThreads * kLinesEach - Log::kWrittenPerSecond;
    EXPECT_TRUE(eventually([&] { return heldBackIn(log.text(), "Flood: ") == heldBack; }));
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
    datagrams.push_back({{}, Bytes(12, 7)});
    const Sender sender("239.1.1.1:1234", datagrams);
    ASSERT_TRUE(eventually([&] { return readBytes(directory / "a.ts") == Bytes(12, 7); }));

    const auto written = [&] { return countOf(log.text(), "bytes is too large, dropped!\n"); };
    EXPECT_LE(written(), Log::kWrittenPerSecond);
    EXPECT_TRUE(eventually(
        [&] { return written() + heldBackIn(log.text(), "udpSource: Datagram") == kOversized; }));
}

}  // namespace
}  // namespace ombrix::test
