#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "app/channel_list.h"
#include "app/options.h"
#include "app/title_info.h"
#include "app/user_interface.h"
#include "pipeline/core/event_queue.h"
#include "pipeline/source/source.h"
#include "platform/window.h"
#include "video/renderer.h"

namespace ombrix {

/// Milliseconds of SDL_GetTicks.
using Ticks = std::uint32_t;

/// The size that the window was last made at, until the window has it. Told where to open, SDL
/// moves the window at every mode, and the window manager answers the move with the size that the
/// window had then; on a busy desktop that answer can come while the window still has that size,
/// and so look like a resize by the user. A resize that comes while a request is pending is held:
/// it is dropped once the window has the size asked for. One to a size that the window had at none
/// of the pending requests is no such answer, and is made while the window has it; one to a size
/// that it had is made when the window still has it after the window manager has had its time, so
/// that one which refuses the size has the last word.
class SizeRequest {
public:
    struct Size {
        int width = 0;
        int height = 0;

        bool operator==(const Size&) const = default;
    };

    static constexpr Ticks kPatienceMs = 1000;

    /// After a mode of the size asked was made on a window of the size current (none: unknown).
    void ask(Size asked, std::optional<Size> current, Ticks now);

    /// False when a request is pending: the resize is then held in place of the one held before.
    bool admits(Size resize);

    bool pending() const { return asked.has_value(); }

    /// Once a turn while a request is pending, with the window's size (none: unknown): the size
    /// to make it at now, if any.
    std::optional<Size> settle(std::optional<Size> window, Ticks now);

private:
    std::optional<Size> asked;
    Ticks since = 0;
    std::vector<Size> answerable;  // what the window manager may still answer the pending ones with
    std::optional<Size> held;
};

/// Work that other threads leave for the main loop, which does it between two turns.
class MainLoopTasks {
public:
    void post(std::function<void()> task) {
        const std::lock_guard lock(mutex);
        tasks.push_back(std::move(task));
    }

    void runAll() {
        std::unique_lock lock(mutex);
        const auto due = std::exchange(tasks, {});
        lock.unlock();
        for (const auto& task : due) task();
    }

private:
    std::mutex mutex;
    std::vector<std::function<void()>> tasks;
};

/// The program's shared objects. Any thread may use the first group; the rest is the main thread's.
struct Player {
    explicit Player(UserInterface& ui) : ui(ui) {}

    Options options;
    ChannelTable channelTable;  // empty until the list is read, which is before any dialog shows
    MainLoopTasks tasks;
    std::atomic<int> requestedChannel = 0;  // chosen in the Channel List; 0: none
    std::atomic<bool> alwaysOnTop = false;  // only the main thread changes these three
    std::atomic<bool> muted = false;        // follows the audio output's volume
    std::atomic<bool> surfing = false;      // follows surfingStart
    std::atomic<platform::NativeWindow> videoWindow = 0;  // which owns every dialog and box

    UserInterface& ui;
    TitleInfo titleInfo{options};
    event_queue eventQueue;
    std::unique_ptr<Timer> globalTimer;
    std::unique_ptr<sdl_audio_state> audioState;  // none in a silent run
    std::unique_ptr<Renderer> renderer;           // likewise
    std::unique_ptr<Source> source;               // of the channel that plays

    std::optional<platform::Point> savedWindowPosition;    // to return to after full screen
    std::pair<platform::Point, platform::Point> lastMove;  // from where to where it last returned
    int windowedWidth = 768;
    int windowedHeight = 576;
    SizeRequest sizeRequest;

    int typedChannel = 0;
    std::optional<Ticks> typedChannelTime;  // of the last digit, while a number is pending
    std::optional<Ticks> surfingStart;      // of the last step, while surfing

    struct Drag {
        platform::Point cursor;  // both where they were when the left button went down
        platform::Point window;
        platform::Point asked;  // where the window was last asked to go
    };
    std::optional<Drag> dragPoint;       // while the left button is down
    std::optional<Ticks> lastLeftClick;  // the last press that did not complete a double click
    std::optional<Ticks> lastRightClick;
    Ticks lastMouseMotion = 0;
    bool rightButtonDown = false;
};

}  // namespace ombrix
