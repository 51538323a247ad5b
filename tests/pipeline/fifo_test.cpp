/*
 * Checks the byte queue between the demultiplexer and a decoder, which stores chunks and gives
 * them back as whole units. A unit is complete when the next one starts or finish() is called, and
 * the memory of the unit popped last stays untouched until the next pop(). push() refuses what
 * does not fit and drops the unit it belongs to, while pushWaiting() waits for room. One test
 * compares the queue with a simple model through random turns; the others fix single rules or run
 * a writer on its own thread.
 */
#include "pipeline/decode/fifo.h"

#include <gmock/gmock.h>

#include <deque>
#include <random>
#include <thread>

#include "support/files.h"

namespace ombrix::test {
namespace {

using testing::ElementsAre;
using testing::Pair;

Bytes bytesOf(const AccessUnit& unit) {
    return {unit.data.begin(), unit.data.end()};
}

std::vector<Bytes> restOf(FIFO& fifo) {
    // Completes the last unit and lets the loop end; otherwise pop() would wait for more.
    fifo.finish();
    std::vector<Bytes> units;
    while (const auto unit = fifo.pop()) units.push_back(bytesOf(*unit));
    return units;
}

TEST(Fifo, NeverOverwritesWhatTheReaderHasNotFinished) {
    FIFO fifo(500, 64);
    std::mt19937 random(1);
    std::deque<Bytes> complete;
    Bytes open;
    Bytes expectedInUse;
    AccessUnit inUse;
    int refusals = 0;
    int unitsRead = 0;
    for (int turn = 0; turn < 100000; ++turn) {
        // Pops only when the model holds a complete unit, as pop() would otherwise wait with
        // nobody to write.
        if (!complete.empty() && random() % 4 == 0) {
            inUse = *fifo.pop();
            expectedInUse = complete.front();
            complete.pop_front();
            ++unitsRead;
        } else {
            const Bytes chunk(1 + random() % 60, static_cast<std::uint8_t>(turn));
            // A new unit is forced after 120 bytes, so one has at most 180 and several fit into
            // the 500.
            const bool start = random() % 3 == 0 || open.size() > 120;
            // A start completes the unit before it even if the start itself is refused.
            if (start && !open.empty()) complete.push_back(std::exchange(open, {}));
            const bool stored = fifo.push({start, 1, chunk});
            if (stored) open.insert(open.end(), chunk.begin(), chunk.end());
            // A refused continuation costs the bytes already stored, so the model forgets the open
            // unit too.
            if (!stored && !start) open.clear();
            refusals += !stored;
        }
        // Compared after each turn, so a write into the memory of the unit still being read shows
        // at once.
        ASSERT_EQ(bytesOf(inUse), expectedInUse) << turn;
    }
    EXPECT_GT(refusals, 5000);
    EXPECT_GT(unitsRead, 5000);
}

TEST(Fifo, ARefusedChunkCostsItsWholeUnitAndNothingMore) {
    FIFO fifo(108, 64);
    EXPECT_FALSE(fifo.push({false, 0, Bytes(5, 9)}));
    EXPECT_TRUE(fifo.push({true, 1, Bytes(60, 1)}));
    // Room ends at 100 bytes or before, though the FIFO was made with 108: 60 + 41 is refused, and
    // so is 60 + 30 + 11 further on. Dropping unit 3 gives back its 30 bytes, so unit 4 fits.
    EXPECT_FALSE(fifo.push({true, 2, Bytes(41, 2)}));
    EXPECT_FALSE(fifo.push({false, 0, Bytes(5, 2)}));
    EXPECT_TRUE(fifo.push({true, 3, Bytes(30, 3)}));
    EXPECT_FALSE(fifo.push({false, 0, Bytes(11, 3)}));
    EXPECT_FALSE(fifo.push({false, 0, Bytes(1, 3)}));
    EXPECT_TRUE(fifo.push({true, 4, Bytes(30, 4)}));
    EXPECT_TRUE(fifo.push({false, 0, Bytes(2, 4)}));
    EXPECT_THAT(restOf(fifo), ElementsAre(Bytes(60, 1), Bytes(32, 4)));
}

TEST(Fifo, MergesUnitsWhenItsEntriesAreFull) {
    for (const bool lastIsCut : {false, true}) {
        FIFO fifo(100, 3);
        // The fourth unit finds the three entries taken and is joined to the third, under that
        // one's time of 30.
        for (const std::uint8_t unit : {1, 2, 3, 4}) {
            EXPECT_TRUE(fifo.push({true, StreamTime(10 * unit), Bytes{unit}}));
        }
        if (lastIsCut) {
            // Cuts the unit that was joined on; the third, which was complete before it, must
            // survive.
            EXPECT_FALSE(fifo.push({false, 0, Bytes(100, 4)}));
        }
        fifo.finish();
        std::vector<std::pair<StreamTime, Bytes>> units;
        while (const auto unit = fifo.pop()) units.emplace_back(unit->pts, bytesOf(*unit));
        EXPECT_THAT(units, ElementsAre(Pair(10, Bytes{1}), Pair(20, Bytes{2}),
                                       Pair(30, lastIsCut ? Bytes{3} : Bytes{3, 4})));
    }
}

TEST(Fifo, AWaitingWriterLosesNothing) {
    FIFO fifo(400, 4);
    // Sizes run from 3 to 390 bytes, all divisible by three and small enough for the 400.
    const auto unitNumber = [](int number) { return Bytes(3 * (1 + number * 7 % 130), number); };
    std::jthread writer([&] {
        for (int number = 1; number <= 3000; ++number) {
            const Bytes unit = unitNumber(number);
            for (int third = 0; third < 3; ++third) {
                const auto chunk = std::span(unit).first(unit.size() / 3);
                EXPECT_TRUE(fifo.pushWaiting({third == 0, StreamTime(number), chunk}, {}));
            }
        }
        fifo.finish();
    });
    int number = 0;
    while (const auto unit = fifo.pop()) {
        EXPECT_EQ(bytesOf(*unit), unitNumber(++number));
        EXPECT_EQ(unit->pts, StreamTime(number));
    }
    EXPECT_EQ(number, 3000);
}

TEST(Fifo, AWriterDoesNotWaitInVain) {
    FIFO fifo(108, 64);
    const Bytes chunk(60);
    EXPECT_TRUE(fifo.pushWaiting({true, 1, chunk}, {}));
    // 60 + 60 is more than the whole FIFO holds, so waiting for the reader could not help.
    EXPECT_FALSE(fifo.pushWaiting({false, 0, chunk}, {}));  // it can never fit
    EXPECT_TRUE(fifo.pushWaiting({true, 2, chunk}, {}));    // in the room of the unit it cut

    const auto pushAnother = [&](std::stop_token stop) {
        EXPECT_FALSE(fifo.pushWaiting({true, 3, chunk}, stop));
    };
    // The temporary is destroyed at the end of the statement, which requests the stop and joins.
    // Unit 2 still fills the FIFO and nobody reads, so only the stop can end the wait.
    std::jthread{pushAnother};  // is stopped
    // A default token can never be stopped, so this writer depends on fifo.stop() alone.
    std::thread abandoned(pushAnother, std::stop_token());
    fifo.stop();
    abandoned.join();

    const CapturedLog log;
    EXPECT_FALSE(fifo.pop());
    EXPECT_THAT(log.text(), testing::HasSubstr("FIFO: FIFO Queue not initialized!\n"));
}

}  // namespace
}  // namespace ombrix::test
