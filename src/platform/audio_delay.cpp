#include "platform/audio_delay.h"

#include <SDL.h>

#include <string_view>

namespace ombrix::platform {

AudioDelay::AudioDelay(int, int bufferFrames) {
    char driver[32] = "";
    SDL_AudioDriverName(driver, sizeof driver);
    frames = bufferFrames * (driver == std::string_view("pulse") ? 3 : 2);
}

int AudioDelay::SDL_AudioDelay() {
    return frames;
}

}  // namespace ombrix::platform
