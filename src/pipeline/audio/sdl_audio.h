#pragma once

#include <SDL.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>

#include "pipeline/audio/audio_ring.h"
#include "pipeline/audio/audio_sink.h"
#include "pipeline/core/timer.h"
#include "platform/audio_delay.h"

namespace ombrix {

/// The audio output. A decoder thread writes to it, SDL's audio thread plays from it, and the main
/// thread opens and closes the device and sets the volume.
class sdl_audio_state : public AudioSink {
public:
    explicit sdl_audio_state(Timer& timer) : timer(timer) {}
    ~sdl_audio_state() override { sdl_audio_close(); }

    bool announceFormat(int rateHz, int channels, const std::stop_token& stop) override;
    void write(std::span<const float> samples, double timeMs, const std::stop_token& stop) override;
    void drain(const std::stop_token& stop) override;

    /// The answer to one EVENT_AUDIO_FORMAT: opens the device unless that was tried since the last
    /// close, empties the ring and lets the decoder go on, also when there is no device.
    void sdl_audio_open(int rateHz);
    void sdl_audio_close();

    void sdl_audio_toggle_mute() { volume = volume > 0 ? 0 : saved_volume; }

    std::atomic<bool> stereo = false;  // the stream has more than one channel
    std::atomic<float> volume = 1;
    float saved_volume = 1;  // what unmuting restores; main thread

private:
    static void sdl_audio_callback(void* self, Uint8* buffer, int bytes);
    void openDevice(int rateHz);
    void waitForClock(double timeMs, const std::stop_token& stop);

    Timer& timer;

    // Changed by the main thread, and only while no callback runs.
    std::optional<SDL_AudioSpec> spec;
    std::optional<platform::AudioDelay> latency;  // exists while a device is open

    std::mutex mutex;  // guards the rest; taken before the clock's lock
    AudioRing ring;
    std::condition_variable_any ack;
    unsigned formatsAnnounced = 0;  // events are answered in order, so counting them tells an
    unsigned formatsAnswered = 0;   // answer from that to an abandoned wait
};

}  // namespace ombrix
