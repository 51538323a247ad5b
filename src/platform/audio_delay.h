#pragma once

#include <cstddef>
#include <memory>

namespace ombrix::platform {

/// Knows how long the open SDL audio device takes to play what it is given. SDL does not tell, so
/// a sound server is asked, a few times a second; any other device is judged by its buffers.
class AudioDelay {
public:
    AudioDelay(int rateHz, int bufferFrames);
    ~AudioDelay();

    /// Once in every audio callback, with the frames that it hands over: how many frames will be
    /// heard before those. It waits for nothing.
    int SDL_AudioDelay(std::size_t handedFrames);

    /// SDL_CloseAudio, which no sound server can hold up.
    void closeDevice();

private:
    class SoundServer;

    int bufferedFrames;
    std::unique_ptr<SoundServer> server;
};

}  // namespace ombrix::platform
