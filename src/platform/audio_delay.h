#pragma once

namespace ombrix::platform {

/// Knows how long the open SDL audio device takes to play what it is given.
class AudioDelay {
public:
    AudioDelay(int rateHz, int bufferFrames);

    /// In the audio callback: the frames that will be heard before the buffer being filled.
    int SDL_AudioDelay();

private:
    int frames;
};

}  // namespace ombrix::platform
