/*
 * Wraps SDL's event calls and its delay so that, with an SDL that defers overlay display, events
 * are looked at only under a shared mutex; with any other SDL the calls go straight through.
 */
#include "platform/event_poll.h"

#include <chrono>
#include <thread>

namespace ombrix::platform {

bool displaysLater() {
    // Asks the library that is running, not the headers compiled against, and only once.
    static const bool rebuilt = [] {
        const SDL_version* linked = SDL_Linked_Version();
        return SDL_VERSIONNUM(linked->major, linked->minor, linked->patch) >=
               SDL_VERSIONNUM(1, 2, 50);
    }();
    return rebuilt;
}

std::mutex& showingMutex() {
    static std::mutex mutex;
    return mutex;
}

bool pollEvent(SDL_Event& event) {
    if (!displaysLater()) return SDL_PollEvent(&event);
    // The mutex is not recursive: a thread that already holds it must not call this.
    const std::lock_guard lock(showingMutex());
    return SDL_PollEvent(&event);
}

void pumpEvents() {
    if (!displaysLater()) return SDL_PumpEvents();
    const std::lock_guard lock(showingMutex());
    SDL_PumpEvents();
}

void pauseThread(Uint32 ms) {
    if (!displaysLater()) return SDL_Delay(ms);
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace ombrix::platform
