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

private:
    enum class Task { Present, Flush, YieldWindow, End };

    struct Block {
        BlockSize size;
        AlignedBuffer memory;
    };

    std::optional<int> takeFreePicture(const std::stop_token& stop);
    void interrupt();

    void run(std::stop_token stop) override;
    Task nextTask(const std::stop_token& stop);
    bool present();
    bool requestWindow(const Layout& wanted);
    bool reopen(const Layout& wanted, const PictureFormat& format);
    void show();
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
    bool serving = false;           // the thread answers the two requests below
    bool flushWanted = false;
    bool windowWanted = false;
    bool windowYielded = false;
    unsigned modesRequested = 0;  // events are answered in order, so counting them tells an
    unsigned modesAnswered = 0;   // answer from that to an abandoned request
    bool awaitingMode = false;

    // The renderer thread's own.
    Picture current;
    std::stop_token interrupted;
    std::optional<Verdict> verdict;  // on `current`, once its time has come
    std::optional<PictureFormat> laidOutFor;
    Layout layout;
    double lastAspect = 0;
    bool outputOpen = false;
};

}  // namespace ombrix
