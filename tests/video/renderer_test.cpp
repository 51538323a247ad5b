/*
 * Runs the renderer's own thread against a clock that moves only by hand and an output kept in
 * memory, and judges it by the text that the output notes. A test queues pictures whose luma is a
 * number, answers the request for a video mode through setWindow, moves the clock and then polls
 * the notes until they end as expected. Polling is needed because the thread works in real time
 * while the picture clock stands still. The last test stands apart: it starts this program again
 * as a child and ends it by SIGTERM.
 */
#include "video/renderer.h"

#include <gmock/gmock.h>
#include <unistd.h>

#include <future>

#include "pipeline/core/locked_string.h"
#include "support/files.h"
#include "support/headless_sdl.h"
#include "support/manual_clock.h"
#include "support/process.h"
#include "video/memory_output.h"

namespace ombrix::test {
namespace {

using namespace std::chrono_literals;
using testing::HasSubstr;

constexpr BlockSize kBlock{64, 48};
constexpr PictureFormat kFormat{64, 48, 4.0 / 3};

/// Fails the test when `call` has not returned within ten seconds, and then ends the program,
/// since the call still uses what the test would destroy.
void mustReturn(const char* what, auto call) {
    std::promise<void> done;
    auto returned = done.get_future();
    std::thread caller([&] {
        call();
        done.set_value();
    });
    if (returned.wait_for(10s) == std::future_status::ready) {
        caller.join();
        return;
    }
    ADD_FAILURE() << what << " has not returned";
    // _Exit need not flush stdio, so the failure text is flushed by hand. Returning instead would
    // destroy a thread that is still joinable, which calls std::terminate.
    std::fflush(stdout);
    std::_Exit(EXIT_FAILURE);
}

/// Writes down what is done with it; a picture is known by its first luma sample.
struct WatchedOutput : MemoryOutput {
    WatchedOutput(const OutputOptions& options, LockedString& trace, Timer& clock,
                  const std::function<void()>& closing, const std::function<void()>& displaying)
        : MemoryOutput(options),
          trace(trace),
          clock(clock),
          closing(closing),
          displaying(displaying) {}

    // Each entry ends in a semicolon, so a search for ";2 at" finds picture 2 and not the tail of
    // 12.
    void note(const std::string& what) { trace.assign(trace.str() + what + ";"); }

    bool openSurface() override {
        note(formatText("open %dx%d", width, lines()));
        // Refuses a width of 26 so that a test can make opening fail: 64 columns less a crop of 19
        // on either side. The attempt is noted before it is refused.
        return width != 13 * 2 && MemoryOutput::openSurface();
    }
    bool display(const SDL_Rect&) override {
        // The hook runs before the time is read, so a delay that it puts on the clock shows in the
        // note.
        displaying();
        const int number = at(kLumaPlane, 0, 0);
        note(number == 0 ? "black" : formatText("%d at %u", number, clock.now()));
        return true;
    }
    void close() override {
        closing();
        // Closing an output that is not open leaves no note, though the closing hook has run by
        // then.
        if (isOpen()) note("close");
        MemoryOutput::close();
    }

    LockedString& trace;
    Timer& clock;
    const std::function<void()>& closing;
    const std::function<void()>& displaying;
};

class Rendering : public testing::Test {
protected:
    // With `start` false a test can set `closing` and choose when the thread begins. After the
    // sync the clock reads 10000, the time at which begin() expects its picture.
    explicit Rendering(bool start = true) {
        clock.sync_pcr(10700, {});
        if (!start) return;
        setWindow(768, false);
        renderer.start();
    }

    /// `meanwhile` runs while the window is being made.
    void setWindow(int width, bool answersRequest, const std::function<void()>& meanwhile = {}) {
        renderer.changeWindow(
            [&](DisplaySettings& settings) {
                if (meanwhile) meanwhile();
                // Taken inside the change, so it shows what the output had already done when the
                // window was replaced.
                traceAtLastWindow = trace.str();
                settings.width = width;
                settings.height = 576;
                settings.screen = &screen;
                settings.changed = true;
            },
            answersRequest);
    }

    // The number must fit a byte and not be 0, which the trace gives as "black". Without `release`
    // the picture stays held on the decoder's side even after it has been shown.
    int queue(int number, StreamTime pts, PictureFormat format = kFormat, bool release = true) {
        Picture picture = renderer.allocPicture(kBlock, {}).value();
        std::fill_n(picture.luma, kBlock.lumaBytes(), number);
        picture.format = format;
        picture.pts = pts;
        picture.duration = 1000.0 / 60;
        renderer.queuePicture(picture);
        if (release) renderer.releasePicture(picture.index);
        return picture.index;
    }

    /// Shows a first picture, number 1, at the time 10000.
    void begin(bool release = true) {
        queue(1, 10000, kFormat, release);
        // The size asked for follows from 576 lines and the picture's aspect: 576 * 4 / 3 is 768.
        // The output opens only after setWindow has answered.
        ASSERT_EQ(sdl.await(EVENT_SET_VIDEO_MODE), std::pair(768, 576));
        setWindow(768, true);
        ASSERT_TRUE(traced("open 64x48;1 at 10000;"));
    }

    testing::AssertionResult traced(const std::string& ending) const {
        // Only the end is compared, so a test can go on from whatever was noted earlier; a failure
        // prints the whole trace.
        if (eventually([&] { return trace.str().ends_with(ending); }))
            return testing::AssertionSuccess();
        return testing::AssertionFailure() << trace.str();
    }

    const HeadlessSdl sdl;
    const CapturedLog log;
    const std::atomic<bool> ppenabled = false;
    SDL_Surface screen{};
    ManualClock clock{700};
    LockedString trace;
    LockedString error;
    std::string traceAtLastWindow;
    std::function<void()> closing = [] {};     // set before the renderer starts
    std::function<void()> displaying = [] {};  // set before the first picture is queued
    // Stays the last member: members are destroyed in reverse order, so the renderer goes before
    // the clock, trace and hooks that its output refers to.
    Renderer renderer{clock,
                      std::make_unique<WatchedOutput>(OutputOptions{"", ppenabled}, trace, clock,
                                                      closing, displaying),
                      [this](const char* text) { error.assign(text); }};
};

class StartingRenderer : public Rendering {
protected:
    StartingRenderer() : Rendering(false) {}
};

TEST_F(Rendering, ShowsEachPictureAtItsTimeAndDropsTheLateAndTheFarOff) {
    begin();
    queue(2, 9900);
    queue(3, 20000);
    queue(4, 10040);
    // Pictures without a time follow their predecessor by its duration of 16.67 ms: 10040 leads to
    // 10056.67, 10073.33 and 10090, rounded in the list below.
    for (const int number : {5, 6, 7}) queue(number, kNoTime);
    for (const auto& [number, time] : {std::pair{4, 10040}, {5, 10057}, {6, 10073}, {7, 10090}}) {
        clock.advance(time - 3 - clock.now());
        // Moving on only once the thread waits on the clock gives the check for a picture shown
        // too early, at three milliseconds before its time, something to catch.
        ASSERT_TRUE(eventually([&] { return clock.awaited(); }));
        EXPECT_EQ(countOf(trace.str(), formatText(";%d at", number)), 0);
        clock.advance(2);
        ASSERT_TRUE(traced(formatText("%d at %d;", number, time - 1)));
    }
    // Five are pictures 1, 4, 5, 6 and 7; number 2 was 100 ms late and number 3 ten seconds ahead.
    EXPECT_EQ(countOf(trace.str(), " at "), 5);

    renderer.stop();  // while it waits for a picture
    EXPECT_TRUE(traced("7 at 10089;black;close;"));
}

/// The highest time that the log gives for putting a picture up.
double longestPutUpLogged(const std::string& log) {
    double longest = 0;
    const std::string_view line = "Putting a picture up takes ";
    for (auto at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) {
        longest = std::max(longest, std::strtod(log.c_str() + at + line.size(), nullptr));
    }
    return longest;
}

TEST_F(Rendering, PicturesAreOnTimeAgainAfterTheDisplayHasStalledForTwoSeconds) {
    // A decoder at 50 pictures a second, each queued a little ahead of its time.
    constexpr int kPictureMs = 20;
    constexpr int kHeadStartMs = 50;
    constexpr StreamTime kLastDue = 14500;
    // Meanwhile the window's compositor takes a picture only every tenth of a second.
    constexpr StreamTime kStallFrom = 11000;
    constexpr StreamTime kStallUntil = kStallFrom + 2000;
    constexpr int kStalledPutUpMs = 100;
    displaying = [&] {
        const StreamTime now = clock.now();
        if (now >= kStallFrom && now < kStallUntil) clock.advance(kStalledPutUpMs);
    };
    // Gives 2 to 251, so neither black nor the first picture's 1 is ever meant. The 225 pictures
    // from 10020 to 14500 are fewer than 250, so no number comes twice.
    const auto number = [](StreamTime due) { return static_cast<int>(2 + due / kPictureMs % 250); };
    const auto shownAt = [&](StreamTime due) {
        return countOf(trace.str(), formatText(";%d at %u;", number(due), due)) > 0;
    };
    begin();

    StreamTime nextDue = 10000 + kPictureMs;
    const auto decode = [&] {
        // nextDue outlives each call, so a picture is queued once, and a jump of the clock is
        // caught up in one go. At 10000 this queues the pictures due at 10020 and 10040.
        for (; nextDue <= kLastDue && nextDue - kHeadStartMs <= clock.now();
             nextDue += kPictureMs) {
            queue(number(nextDue), nextDue);
        }
    };
    const bool over = clock.runUntil([&] { return shownAt(kLastDue); }, decode);
    EXPECT_TRUE(over) << "the last picture has not been shown";
    // Checks the premise of the test: the helper gives 0 when nothing was logged, so a stall that
    // was never measured fails here.
    EXPECT_GT(longestPutUpLogged(log.text()), kHeadStartMs + kMaxLateMs)
        << "the stall was long enough to lead pictures past the queue";
    // Within a second of pictures every one is shown at its time again.
    std::vector<StreamTime> notOnTime;
    for (StreamTime due = kStallUntil + 1000; due <= kLastDue; due += kPictureMs) {
        if (!shownAt(due)) notOnTime.push_back(due);
    }
    EXPECT_THAT(notOnTime, testing::IsEmpty()) << trace.str();
}

TEST_F(Rendering, NeitherAFlushNorANewWindowNorAStopWaitsForAPicturesTime) {
    begin();
    // The clock stays at 10000 throughout, so a call that waited for the time 14000 would never
    // get there.
    queue(2, 14000);
    renderer.flushPictures();
    EXPECT_TRUE(traced("1 at 10000;black;"));

    queue(3, 14000);
    setWindow(500, false);
    // The output must be closed before the settings of the new window are written, not merely
    // before the change returns.
    EXPECT_THAT(traceAtLastWindow, testing::EndsWith("close;"));
    renderer.flushPictures();
    queue(4, 14000);
    renderer.stop();
    EXPECT_TRUE(traced("1 at 10000;black;close;"));  // nothing is painted on the old window
}

TEST_F(Rendering, TheAnswerToAnAbandonedWindowRequestIsNotTakenForTheNext) {
    queue(1, 10000);
    ASSERT_EQ(sdl.await(EVENT_SET_VIDEO_MODE), std::pair(768, 576));
    renderer.flushPictures();
    EXPECT_THAT(log.text(), HasSubstr("Renderer: Flush requested, display mode change aborted\n"));

    queue(2, 10000, {64, 48, 16.0 / 9});
    ASSERT_EQ(sdl.await(EVENT_SET_VIDEO_MODE), std::pair(1024, 576));
    setWindow(768, true);
    // The late answer for 768 must open nothing while 1024 is awaited, that is 576 * 16 / 9. The
    // check always spends its 50 ms when it passes, to give a wrong opening time to appear.
    EXPECT_FALSE(eventually([&] { return !trace.empty(); }, 50ms));
    setWindow(1024, true);
    EXPECT_TRUE(traced("open 64x48;2 at 10000;"));
}

TEST_F(Rendering, ReopensForAnyOtherGeometryAndEndsWhenItCannot) {
    begin();
    queue(2, 10000, {32, 16, kFormat.aspect});
    EXPECT_TRUE(traced("close;open 32x16;2 at 10000;"));

    renderer.changeSettings([](DisplaySettings& settings) { settings.cropH = 19; });
    // The crop takes 19 columns from both sides, so 30 - 38 gives the -8 in the log. The thread
    // survives this and goes on to the next picture.
    queue(3, 10000, {30, 16, kFormat.aspect});
    EXPECT_TRUE(eventually([&] { return countOf(log.text(), "Invalid video size -8x16!\n"); }));

    queue(4, 10000);  // leaves the width that this output refuses
    ASSERT_TRUE(eventually([&] { return !renderer.is_running(); }));
    EXPECT_EQ(error.str(), "Failed to create video surface!");
    // With the thread gone nobody serves a request, so each of these calls has to finish without
    // its help.
    mustReturn("A flush after the end", [&] { renderer.flushPictures(); });
    EXPECT_EQ(renderer.allocPicture(kBlock, {})->index, 0);
    mustReturn("A window change after the end", [&] { setWindow(500, false); });
    EXPECT_EQ(
        renderer.changeSettings([](const DisplaySettings& settings) { return settings.width; }),
        500);
}

TEST_F(StartingRenderer, AWindowMadeBeforeTheThreadFirstRunsLeavesItServing) {
    enum { Before, Made, Over };
    // The hook belongs to the fixture and may be called while the renderer is destroyed, when the
    // locals of this body are gone; hence the shared ownership.
    const auto window = std::make_shared<std::atomic<int>>(Before);
    // A thread that closes the output once the window is made must wait until the change is over.
    closing = [window] {
        if (*window == Made) {
            EXPECT_TRUE(eventually([&] { return *window == Over; }));
        }
    };
    // Starting the thread inside the change makes it meet one already under way. Over is set only
    // after the change has returned, so if the change waited for the thread's close, the hook's
    // wait would run out.
    setWindow(768, false, [&] {
        renderer.start();
        EXPECT_TRUE(eventually([&] { return renderer.idle(); }));
        *window = Made;
    });
    *window = Over;

    queue(1, 10000);
    EXPECT_EQ(sdl.await(EVENT_SET_VIDEO_MODE), std::pair(768, 576));  // which the flush abandons
    mustReturn("The flush", [&] { renderer.flushPictures(); });
    queue(2, 10000);
    EXPECT_TRUE(traced("open 64x48;2 at 10000;"));
}

TEST_F(Rendering, ADecoderWaitsForAPictureAsLongAsOneCanComeFree) {
    begin();
    // Takes the whole pool, including the place of the first picture, which is free again since it
    // was shown and released.
    for (int i = 0; i < kPoolPictures; ++i) queue(2, 13000);
    {
        // Leaving the block requests the stop and joins, so it ends only if the waiting call heeds
        // the token and comes back empty.
        const std::jthread stopped(
            [&](std::stop_token stop) { EXPECT_FALSE(renderer.allocPicture(kBlock, stop)); });
    }
    auto waiting =
        std::async(std::launch::async, [&] { return renderer.allocPicture(kBlock, {}); });
    EXPECT_EQ(waiting.wait_for(1500ms), std::future_status::timeout);  // longer than its patience
    // Brings the clock to 13000, where the queued pictures fall due and their places can come
    // free.
    clock.advance(3000);
    EXPECT_TRUE(waiting.get());
    EXPECT_EQ(countOf(log.text(), "Child thread"), 0);
}

TEST_F(Rendering, APictureIsFreeOnlyWhenShownAndReleased) {
    begin(false);
    for (int i = 1; i < kPoolPictures; ++i) EXPECT_EQ(renderer.allocPicture(kBlock, {})->index, i);
    // Here every picture is held by the decoder's side and none is queued, so waiting could not
    // help and the call gives up by itself.
    EXPECT_FALSE(renderer.allocPicture(kBlock, {}));
    EXPECT_THAT(log.text(), HasSubstr("Renderer: Child thread not running!?\n"));
    renderer.releasePicture(0);
    // Picture 5 was never queued, so skipping it is what frees it; picture 0 was shown and lacked
    // only its release.
    renderer.skipPicture(5);
    EXPECT_EQ(renderer.allocPicture(kBlock, {})->index, 5);
    EXPECT_EQ(renderer.allocPicture({128, 96}, {})->index, 0);
}

TEST_F(Rendering, RefusesASizeThatIsNotSane) {
    // 65536 * 65536 is 2^32, which wraps to 0 in 32 bits, so a test of the product could miss it.
    // 16384 * 16 is a mere 262144 samples, so area alone does not decide either.
    for (const BlockSize size : {BlockSize{0, 48}, {64, -2}, {65536, 65536}, {16384, 16}}) {
        EXPECT_FALSE(renderer.allocPicture(size, {}));
    }
    EXPECT_EQ(countOf(log.text(), "Renderer: Invalid video size "), 4);
}

TEST_F(Rendering, DrainingLeavesTheLastPictureUpForItsDuration) {
    begin();
    queue(2, 10100);
    std::stop_source giveUp;  // so that a failure cannot leave the drain waiting for ever
    auto drained =
        std::async(std::launch::async, [&] { renderer.drainPictures(giveUp.get_token()); });
    clock.advance(97);
    const bool waitsForItsTime = eventually([&] { return clock.awaited(); });
    EXPECT_EQ(countOf(trace.str(), ";2 at"), 0);
    clock.advance(2);
    if (!waitsForItsTime || !traced("2 at 10099;")) {
        // The destructor of a future from std::async waits for its task, so leaving without this
        // request could hang on the drain.
        giveUp.request_stop();
        FAIL() << trace.str();
    }
    const bool over =
        clock.runUntil([&] { return drained.wait_for(0s) == std::future_status::ready; });
    giveUp.request_stop();
    EXPECT_TRUE(over) << "the drain has not ended";
    // Due at 10100 and lasting 16.67 ms, the picture may not be given up before 10116.
    EXPECT_GE(clock.now(), 10116U);
}

// A test that hangs must not hold its program past the time limit, which ends it by SIGTERM:
// SDL, once it runs, would take the signal for a request to quit that nobody reads.
TEST(TestProgram, EndsAtATerminationSignalWhileATestWaits) {
    constexpr char kWaitingVariable[] = "OMBRIX_TEST_WAITS_FOR_A_SIGNAL";
    // The variable tells the child from the parent, as both run this same test. The child prints
    // only after SDL is up, so the parent cannot signal too early.
    if (std::getenv(kWaitingVariable)) {
        const HeadlessSdl sdl;
        std::puts("waiting");
        std::fflush(stdout);
        for (;;) pause();
    }
    const TempDir files;
    const std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
    Process waiting(
        {std::filesystem::read_symlink("/proc/self/exe"), "--gtest_filter=TestProgram." + name},
        {{{kWaitingVariable, "1"}}, "", files / "out", files / "err"});
    ASSERT_TRUE(eventually([&] {
        return readText(files / "out").find("waiting") != std::string::npos;
    })) << readText(files / "err");
    waiting.signal(SIGTERM);
    // SIGTERM is 15 on Linux, so 143 is expected; a child that ignored the signal would stay in
    // its loop.
    EXPECT_EQ(waiting.waitForExit(), 128 + SIGTERM);
}

}  // namespace
}  // namespace ombrix::test
