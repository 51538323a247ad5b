/*
 * Runs the thread that shows queued pictures, and lets the main thread change the window under it.
 * The thread asks nextTask for work, and present takes the front picture through timing, layout,
 * opening the output and display, leaving it in the queue whenever it is interrupted. Other
 * threads steer it by moving the phase and calling interrupt, then wait on stateChanged for the
 * phase to move on. Where both locks are needed, outputMutex is taken before mutex.
 */
#include "video/renderer.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <utility>

#include "pipeline/core/event_queue.h"
#include "pipeline/core/log.h"

namespace ombrix {
namespace {

constexpr int kBlackTries = 21;

/// A change smaller than this is the clock's whole milliseconds, not the output's.
constexpr double kPutUpLogStepMs = 1;

}  // namespace

Renderer::Renderer(Timer& timer, std::unique_ptr<Output> output,
                   std::function<void(const char*)> showError)
    : timer(timer), showError(std::move(showError)), output(std::move(output)) {}

void Renderer::setDeinterlacer(DeinterlaceMode mode) {
    const std::lock_guard lock(outputMutex);
    // The output is gone once run has ended, but this may still be called.
    if (output) output->setDeinterlacer(mode);
}

void Renderer::changeWindow(const std::function<void(DisplaySettings&)>& remake,
                            bool answersRequest) {
    std::unique_lock lock(mutex);
    stateChanged.wait(lock, [this] { return phase != Phase::FlushWanted; });
    const Phase before = phase;
    if (phase == Phase::Presenting) {
        moveTo(Phase::WindowWanted);
        interrupt();
        // The thread leaves WindowWanted by yielding or by ending, so a renderer that fails to
        // open its output does not hang the main thread.
        stateChanged.wait(lock, [this] { return phase != Phase::WindowWanted; });
    } else if (phase != Phase::Ended) {
        moveTo(Phase::WindowYielded);
    }
    // changeSettings takes outputMutex, which must not be taken while mutex is held.
    lock.unlock();

    changeSettings(remake);

    lock.lock();
    bool awaited = false;
    // An answer to a request that a flush cut short must not end the wait for a newer one: with
    // one abandoned, the first answer only lowers the count and the earlier phase comes back.
    if (answersRequest && abandonedRequests > 0) {
        --abandonedRequests;
    } else {
        awaited = answersRequest && before == Phase::AwaitingWindow;
    }
    if (phase == Phase::WindowYielded) moveTo(awaited ? Phase::Presenting : before);
}

bool Renderer::canMove(Phase from, Phase to) {
    using enum Phase;
    switch (to) {
    case Unstarted: return from == WindowYielded;
    case Presenting: return from == Unstarted || from == FlushWanted || from == WindowYielded;
    case AwaitingWindow: return from == Presenting || from == WindowYielded;
    case FlushWanted: return from == Presenting || from == AwaitingWindow;
    case WindowWanted: return from == Presenting;
    case WindowYielded: return from == Unstarted || from == AwaitingWindow || from == WindowWanted;
    case Ended:
        return from == Presenting || from == AwaitingWindow || from == FlushWanted ||
               from == WindowWanted;
    }
    return false;
}

/// Under `mutex`.
void Renderer::moveTo(Phase next) {
    assert(canMove(phase, next));
    phase = next;
    stateChanged.notify_all();
}

/// Under `mutex`: wakes the renderer thread wherever it waits.
void Renderer::interrupt() {
    interruption.request_stop();
    stateChanged.notify_all();
}

void Renderer::run(std::stop_token stop) {
    const std::stop_callback onStop(stop, [this] {
        // Without the lock, the signal could fall between nextTask's look at the stop token and
        // its wait, and be lost.
        const std::lock_guard lock(mutex);
        interrupt();
    });
    logThreadStarted("Renderer");
    try {
        for (Task task; (task = nextTask(stop)) != Task::End;) {
            if (task == Task::Flush) flush();
            if (task == Task::YieldWindow) yieldWindow();
            if (task == Task::Present && !present()) break;
        }
    } catch (const std::bad_alloc&) {
        logLine("Renderer: Unable to allocate memory!");
    }
    paintBlack();

    const std::lock_guard outputLock(outputMutex);
    closeOutput();
    output.reset();
    const std::lock_guard lock(mutex);
    // Wakes those who wait for a flush or a window change that the thread will no longer serve.
    moveTo(Phase::Ended);
    logThreadFinished("Renderer");
}

Renderer::Task Renderer::nextTask(const std::stop_token& stop) {
    std::unique_lock lock(mutex);
    for (;; awaitChange(lock)) {
        if (phase == Phase::WindowYielded) continue;  // even when stopped: the window is not done
        // Comes before the check for a stop, since no move leads from Unstarted to Ended.
        if (phase == Phase::Unstarted) moveTo(Phase::Presenting);
        if (stop.stop_requested()) return Task::End;
        if (phase == Phase::WindowWanted) return Task::YieldWindow;
        if (phase == Phase::FlushWanted) return Task::Flush;
        if (phase == Phase::Presenting && queue.peek()) break;
    }
    current = pictures[*queue.peek()];
    // A stop source stays stopped for good, so without a new one every later wait for a picture's
    // time would end at once. Replaced under the lock, so that a later interrupt reaches the new
    // one.
    if (interruption.stop_requested()) interruption = {};
    interrupted = interruption.get_token();
    return Task::Present;
}

/// Under `mutex`, on the renderer thread.
void Renderer::awaitChange(std::unique_lock<std::mutex>& lock) {
    waitsForTask = true;
    stateChanged.wait(lock);
    waitsForTask = false;
}

bool Renderer::idle() {
    const std::lock_guard lock(mutex);
    return waitsForTask;
}

/// Takes the current picture as far as it can; one that is not given back comes up again.
/// False when the output cannot be opened.
bool Renderer::present() {
    // As meant, for a picture whose time has just come: what putting it up costs is measured.
    bool measured = false;
    StreamTime begunAt = 0;
    // A picture that comes up again after a window request keeps its verdict; judged anew, it
    // would be dropped for the time the window took.
    if (!verdict) {
        const StreamTime now = timer.now();
        const Schedule schedule = schedulePicture(current.pts, now, putUpTime.leadMs());
        if (schedule.verdict == Verdict::Wait &&
            !timer.wait_until(schedule.waitMs, now, interrupted)) {
            // Still without a verdict, so the picture is timed afresh if it comes up again.
            return true;
        }
        verdict = schedule.verdict == Verdict::Drop ? Verdict::Drop : Verdict::Show;
        begunAt = now + static_cast<StreamTime>(schedule.waitMs);
        measured = true;
    }

    {
        const std::lock_guard lock(outputMutex);
        // An empty laidOutFor differs from every format, so a closed output is always laid out and
        // opened again here.
        if (settings.changed || current.changed || laidOutFor != current.format) {
            measured = false;  // opening the output is no part of what a picture costs
            closeOutput();
            const Layout wanted = layOut(settings, current.format);
            if (wanted.aspect != lastAspect && requestWindow(wanted)) return true;
            if (!reopen(wanted, current.format)) return false;
        }
        if (verdict != Verdict::Show || !outputOpen) {
            giveBack();
            return true;
        }
        if (!show()) return true;
    }
    // The clock's lock is never taken inside the output's.
    if (measured) notePutUp(msAfter(timer.now(), begunAt));
    return true;
}

void Renderer::notePutUp(int ms) {
    putUpTime.add(ms);
    const auto typicalMs = putUpTime.typicalMs();
    // Compared with the last value logged, not the last reading: after 2.4 ms, 3.2 stays silent
    // and 3.5 is logged, so a slow drift shows up too.
    if (!typicalMs || std::abs(*typicalMs - loggedPutUpMs) < kPutUpLogStepMs) return;
    loggedPutUpMs = *typicalMs;
    logLine("Renderer: Putting a picture up takes %.1f ms", *typicalMs);
}

bool Renderer::requestWindow(const Layout& wanted) {
    const std::lock_guard lock(mutex);
    if (phase != Phase::Presenting) return true;  // the picture comes up again after the request
    // Noted even if the event cannot be pushed: the picture then goes into the window as it is,
    // and the same shape is not asked for again.
    lastAspect = wanted.aspect;
    // Pushed under the same lock as the move below, so that the answer in changeWindow cannot find
    // the phase still Presenting.
    if (!pushUserEvent(EVENT_SET_VIDEO_MODE, wanted.wantedWindowWidth, settings.height)) {
        return false;
    }
    moveTo(Phase::AwaitingWindow);
    return true;
}

bool Renderer::reopen(const Layout& wanted, const PictureFormat& format) {
    settings.changed = false;
    laidOutFor = format;
    layout = wanted;
    // A crop can leave nothing: 100 columns less 63 on each side are -26. The thread goes on with
    // the output closed, and present gives the pictures back unseen. As laidOutFor is already set,
    // this is logged once and not for each picture.
    if (layout.width <= 0 || layout.height <= 0) {
        logLine("Renderer: Invalid video size %dx%d!", layout.width, layout.height);
        return true;
    }
    outputOpen =
        output->open(layout.width, layout.height, settings.fourcc, settings.screen, layout.rect);
    if (!outputOpen) {
        logLine("Renderer: Overlay mode set failed: %s", SDL_GetError());
        showError("Failed to create video surface!");
    }
    return outputOpen;
}

bool Renderer::show() {
    // Keeps the visible part inside the picture: 576 lines cut to 16:9 lose 72 above and below, so
    // pan runs from -72 to 72 and the first line from 0 to 144.
    settings.pan = std::clamp(settings.pan, -layout.cropV, layout.cropV);
    const FramePlanes frame = visiblePlanes(current, layout, settings.pan);
    const bool written = output->update(&frame);
    if (written) {
        output->display(layout.rect);
    } else {
        logLine("Renderer: Error locking overlay!");
    }
    // Only now: the decoder that this wakes should not compete with the display.
    giveBack();
    return written;
}

void Renderer::giveBack() {
    verdict.reset();
    const std::lock_guard lock(mutex);
    queue.put();
    stateChanged.notify_all();
}

void Renderer::flush() {
    // Done before mutex is taken, because it takes outputMutex itself.
    paintBlack();
    verdict.reset();
    const std::lock_guard lock(mutex);
    queue.clear();
    moveTo(Phase::Presenting);
}

void Renderer::yieldWindow() {
    const std::lock_guard outputLock(outputMutex);
    // The output must be closed before the phase moves, as changeWindow remakes the window as soon
    // as it does.
    closeOutput();
    const std::lock_guard lock(mutex);
    moveTo(Phase::WindowYielded);
}

void Renderer::paintBlack() {
    const std::lock_guard lock(outputMutex);
    if (!outputOpen) return;
    // At most 21 attempts with 20 sleeps between them, fewer when the thread is told to stop;
    // outputMutex is held throughout.
    for (int tries = 1; !output->update(nullptr) && tries < kBlackTries && is_running(); ++tries) {
        SDL_Delay(1);
    }
    output->display(layout.rect);
}

// The caller holds outputMutex, and the output must not have been reset yet.
void Renderer::closeOutput() {
    output->close();
    outputOpen = false;
    laidOutFor.reset();
}

}  // namespace ombrix
