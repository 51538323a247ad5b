/*
 * Checks the parts that the pipeline's threads share: the restartable thread, the string that is
 * read while another thread formats it, and the queue that announces decoders and their ends. The
 * queue keeps a count of live decoders apart from its records, and much of its behaviour rests on
 * that: the count stays right when a record is lost, and wait_pop() waits only while it is above
 * zero.
 */
#include <gmock/gmock.h>

#include <condition_variable>
#include <future>

#include "pipeline/core/event_queue.h"
#include "pipeline/core/locked_string.h"
#include "pipeline/core/thread.h"
#include "support/files.h"
#include "support/waiting.h"

namespace ombrix::test {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

struct Worker : Thread {
    // Must stop here and not in the base class: by then the members that run() uses would already
    // be destroyed.
    ~Worker() override { stop(); }

    void run(std::stop_token stop) override {
        ++bodies;
        if (endsAtOnce) return;
        std::mutex mutex;
        std::unique_lock lock(mutex);
        // The predicate is always false, so only a stop request ends the wait. The _any variant is
        // needed because the plain condition variable cannot wait on a stop token.
        std::condition_variable_any().wait(lock, stop, [] { return false; });
    }

    std::atomic<int> bodies = 0;
    bool endsAtOnce = false;
};

// The second start() of a round must not run a second body, and a stop() right after the start
// must not prevent the first: the count equals the round each time.
TEST(Thread, StartsAndStopsAnyNumberOfTimes) {
    Worker worker;
    worker.stop();
    for (int round = 1; round <= 300; ++round) {
        worker.start();
        worker.start();
        ASSERT_TRUE(worker.is_running());
        worker.stop();
        ASSERT_FALSE(worker.is_running());
        ASSERT_EQ(worker.bodies, round);
    }
}

// A body that has ended still counts as started until stop() is called, so the second start() does
// nothing and the count stays at 1.
TEST(Thread, ABodyThatEndedRunsAgainOnlyAfterAStop) {
    Worker worker;
    worker.endsAtOnce = true;
    worker.start();
    ASSERT_TRUE(eventually([&] { return !worker.is_running(); }));
    worker.start();
    worker.stop();
    EXPECT_EQ(worker.bodies, 1);
    worker.start();
    worker.stop();
    EXPECT_EQ(worker.bodies, 2);
}

// The texts differ in length and content, so a copy taken in mid-change would equal neither of
// them.
TEST(LockedString, ReadersNeverSeeHalfAChange) {
    const std::string longText(300, 'x');
    LockedString text("7 up");
    std::jthread writer([&](std::stop_token stop) {
        while (!stop.stop_requested()) {
            EXPECT_EQ(text.format("%s", longText.c_str()), 300);
            text.format("%d %s", 7, "up");
        }
    });
    for (int i = 0; i < 20000; ++i) {
        ASSERT_THAT(LockedString(text).str(), testing::AnyOf(longText, "7 up"));
    }
}

// Such a pointer leads to no object; the queue may compare it and pass it on but not follow it.
Decoder* decoderNumber(std::intptr_t number) {
    return reinterpret_cast<Decoder*>(number);
}

std::vector<Decoder*> takeAll(event_queue& queue) {
    std::vector<Decoder*> taken;
    while (queue.pop_decoder([&](const DecoderEvent& event) { taken.push_back(event.decoder); })) {
    }
    return taken;
}

TEST(EventQueue, AFullQueueDropsTheRecordButCountsItsDecoder) {
    const CapturedLog log;
    event_queue queue;
    for (int number = 1; number <= 10; ++number) EXPECT_TRUE(queue.push({decoderNumber(number)}));
    EXPECT_FALSE(queue.push({decoderNumber(11)}));
    EXPECT_THAT(log.text(), HasSubstr("] event_queue: full, event dropped!\n"));
    EXPECT_EQ(queue.decoder_count(), 11);

    // An empty record reports a decoder's end. The queue still holds its ten records, so these
    // find no room, yet each must lower the count.
    for (int ended = 0; ended < 11; ++ended) queue.push({});
    EXPECT_EQ(queue.decoder_count(), 0);
    for (int number = 1; number <= 10; ++number) {
        EXPECT_EQ(queue.wait_pop()->decoder, decoderNumber(number));
    }
    // With no record left and no live decoder, wait_pop() returns nothing instead of waiting.
    EXPECT_FALSE(queue.wait_pop());
}

TEST(EventQueue, AWithdrawnDecoderIsNeverBound) {
    event_queue queue;
    for (int number : {1, 2, 3}) queue.push({decoderNumber(number)});
    queue.withdraw(decoderNumber(2));
    queue.withdraw(decoderNumber(9));
    queue.push({});
    EXPECT_THAT(takeAll(queue), ElementsAre(decoderNumber(1), decoderNumber(3), nullptr));
    // Three were pushed and one has ended. Withdrawing removes the record only; the decoder counts
    // until its end is reported.
    EXPECT_EQ(queue.decoder_count(), 2);
}

TEST(EventQueue, WaitsForTheEndOfALiveDecoder) {
    event_queue queue;
    queue.push({decoderNumber(1)});
    takeAll(queue);
    auto taken = std::async(std::launch::async, [&] { return queue.wait_pop(); });
    // The count is zero once this is pushed, but the record must still be delivered, whether the
    // other thread is already waiting or not.
    queue.push({});
    EXPECT_TRUE(taken.get());
}

}  // namespace
}  // namespace ombrix::test
