#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>

namespace ombrix::platform {

/// When a sound server's stream plays what it is handed. Each of the server's answers says when
/// the stream's first frame was heard, had it played evenly since; from that follows the time of
/// any buffer, however unevenly they are handed over. Times are microseconds of the clock that the
/// server's answers are timed by.
class HeardTimes {
public:
    explicit HeardTimes(int rateHz) : framesPerUs(rateHz / 1e6) {}

    /// A buffer of that many frames is handed over: how many frames will be heard before its
    /// first. None until the server has answered once.
    std::optional<int> handOver(std::size_t frames, double nowUs);

    /// Asked at one time and answered at the other, the server held for that long what it had been
    /// handed of the stream. A buffer handed over as it answered may have been counted or not, so
    /// then the answer is passed over: false.
    bool answer(double askedAtUs, double answeredAtUs, double queuedUs);

private:
    const double framesPerUs;
    double handedFrames = 0;
    double handedAtUs = 0;
    std::array<double, 3> origins{};  // by the latest answers, of which the middle one counts
    std::size_t answerCount = 0;
};

/// Whether SDL's audio driver of that name plays through a PulseAudio server: "pulse" in SDL 1.2,
/// "pulseaudio" where SDL 1.2 is rebuilt on SDL 2.
bool playsThroughSoundServer(std::string_view driver);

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
