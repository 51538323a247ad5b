#pragma once

#include <condition_variable>
#include <functional>

#include "pipeline/core/thread.h"
#include "pipeline/core/timer.h"
#include "video/picture_queue.h"
#include "video/presentation.h"

namespace ombrix {

/// Owns the picture pool and the output, and shows each queued picture at its time.
/// A decoder thread uses it as a PictureSink; the other operations are the main thread's.
class Renderer : public Thread, public PictureSink {
public:
    /// `showError` is called on the renderer thread and must not wait for the viewer.
    Renderer(Timer& timer, std::unique_ptr<Output> output,
             std::function<void(const char*)> showError);
    ~Renderer() override { stop(); }

    std::optional<Picture> allocPicture(BlockSize size, const std::stop_token& stop) override;
    void queuePicture(const Picture& picture) override;
    void releasePicture(int index) override;
    void drainPictures(const std::stop_token& stop) override;
    void flushPictures() override;

    void setDeinterlacer(DeinterlaceMode mode);

    /// Runs `change` on the display settings under the output lock.
    auto changeSettings(auto change) {
        const std::lock_guard lock(outputMutex);
        return change(settings);
    }

    /// Has the renderer thread close the output and stand still while `remake` makes the window
    /// anew and notes its surface and size. `answersRequest`: for an EVENT_SET_VIDEO_MODE.
    void changeWindow(const std::function<void(DisplaySettings&)>& remake, bool answersRequest);

    /// Whether the renderer thread waits for something to do: a picture, the window that it has
    /// asked for, or the end of a window change.
    bool idle();

private:
    /// Where the renderer thread stands towards the threads that ask something of it; guarded by
    /// `mutex` and changed only by `moveTo`, which knows these moves and no others:
    ///
    ///   Unstarted      -> Presenting      the thread asks for its first task
    ///   Presenting     -> AwaitingWindow  it has asked the main thread for a window of another
    ///   shape
    ///                                     and shows nothing until the answer
    ///   Presenting     -> FlushWanted     a decoder wants the queue emptied and the window black
    ///   AwaitingWindow -> FlushWanted     the same, which abandons the window asked for
    ///   FlushWanted    -> Presenting      the thread has done it
    ///   Presenting     -> WindowWanted    the main thread wants the output closed
    ///   WindowWanted   -> WindowYielded   the thread has closed it and stands still
    ///   Unstarted      -> WindowYielded   the main thread remakes the window without the thread,
    ///   AwaitingWindow -> WindowYielded   which has no output open and stands still meanwhile
    ///   WindowYielded  -> Unstarted, Presenting or AwaitingWindow
    ///                                     the window is made: the phase before the change comes
    ///                                     back, except that the awaited window ends the wait for
    ///                                     it
    ///   Presenting, AwaitingWindow, FlushWanted or WindowWanted -> Ended
    ///                                     the thread has ended; a request is then served without
    ///                                     it
    ///
    /// One request is served at a time: a flush waits for a window change to end, and the reverse.
    /// While Unstarted or Ended a flush is done without the thread, and while Ended a window
    /// change too.
    enum class Phase {
        Unstarted,
        Presenting,
        AwaitingWindow,
        FlushWanted,
        WindowWanted,
        WindowYielded,
        Ended,
    };
    static bool canMove(Phase from, Phase to);
    void moveTo(Phase next);

    enum class Task { Present, Flush, YieldWindow, End };

    struct Block {
        BlockSize size;
        AlignedBuffer memory;
    };

    std::optional<int> takeFreePicture(const std::stop_token& stop);
    void interrupt();

    void run(std::stop_token stop) override;
    Task nextTask(const std::stop_token& stop);
    void awaitChange(std::unique_lock<std::mutex>& lock);
    bool present();
    bool requestWindow(const Layout& wanted);
    bool reopen(const Layout& wanted, const PictureFormat& format);
    bool show();
    void notePutUp(int ms);
    void giveBack();
    void flush();
    void yieldWindow();
    void paintBlack();
    void closeOutput();

    Timer& timer;
    const std::function<void(const char*)> showError;

    std::array<Block, kPoolPictures> blocks;  // the decoder thread's

    std::mutex outputMutex;  // guards the next two; taken before `mutex`
    std::unique_ptr<Output> output;
    DisplaySettings settings;

    std::mutex mutex;  // guards the rest of this group
    std::condition_variable_any stateChanged;
    QUEUE queue;
    std::array<Picture, kPoolPictures> pictures;  // as queued, each with its time worked out
    double lastTimeMs = 0;
    double lastDurationMs = 0;
    std::stop_source interruption;  // ends the wait for a picture's time
    Phase phase = Phase::Unstarted;
    bool waitsForTask = false;       // the renderer thread's, in `awaitChange`
    unsigned abandonedRequests = 0;  // window requests cut short by a flush, answers still to come:
                                     // the main thread answers in order, so these come first

    // The renderer thread's own.
    Picture current;
    std::stop_token interrupted;
    std::optional<Verdict> verdict;  // on `current`, once its time has come
    std::optional<PictureFormat> laidOutFor;
    Layout layout;
    double lastAspect = 0;
    bool outputOpen = false;
    PutUpTime putUpTime;
    double loggedPutUpMs = 0;
};

}  // namespace ombrix
