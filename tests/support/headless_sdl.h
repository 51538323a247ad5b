#pragma once

#include <SDL.h>

#include <cstdlib>
#include <optional>

#include "pipeline/core/event_queue.h"
#include "support/waiting.h"

namespace ombrix::test {

/// SDL without a screen or a sound card, for a test that plays the main thread's part.
struct HeadlessSdl {
    HeadlessSdl() {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        SDL_Init(SDL_INIT_VIDEO | SDL_INIT_AUDIO | SDL_INIT_NOPARACHUTE);
    }
    ~HeadlessSdl() { SDL_Quit(); }

    /// Waits for a worker's event and returns its two numbers.
    static std::optional<std::pair<int, int>> await(EventCode code) {
        SDL_Event event;
        if (!eventually([&] { return SDL_PollEvent(&event) && event.type == code; })) return {};
        return std::pair(userEventNumber(event.user.data1), userEventNumber(event.user.data2));
    }
};

}  // namespace ombrix::test
