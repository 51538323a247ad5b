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

    UserInterface& ui;
    TitleInfo titleInfo{options};
    event_queue eventQueue;
    std::unique_ptr<Timer> globalTimer;
    std::unique_ptr<sdl_audio_state> audioState;  // none in a silent run
    std::unique_ptr<Renderer> renderer;           // likewise
    std::unique_ptr<Source> source;               // of the channel that plays

    OutputMode rendererMode = MODE_OVERLAY;  // Options::mode may have changed since
    platform::NativeWindow videoWindow = 0;
    std::optional<platform::Point> savedWindowPosition;    // to return to after full screen
    std::pair<platform::Point, platform::Point> lastMove;  // from where to where it last returned
    int windowedWidth = 768;
    int windowedHeight = 576;

    int typedChannel = 0;
    std::optional<Ticks> typedChannelTime;  // of the last digit, while a number is pending
    std::optional<Ticks> surfingStart;      // of the last step, while surfing

    struct Drag {
        platform::Point cursor;  // both where they were when the left button went down
        platform::Point window;
    };
    std::optional<Drag> dragPoint;
    std::optional<Ticks> lastLeftClick;  // the last press that did not complete a double click
    std::optional<Ticks> lastRightClick;
    Ticks lastMouseMotion = 0;
    bool rightButtonDown = false;
};

}  // namespace ombrix
