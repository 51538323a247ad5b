/*
 * Carries sound from a decoder's thread to SDL's audio thread through a ring that the mutex
 * guards. `announceFormat` posts an event and sleeps until `sdl_audio_open` has prepared the ring
 * and counted its answer. From then on `write` fills the ring at the pace of the clock, and the
 * callback empties it.
 */
#include "pipeline/audio/sdl_audio.h"

#include "pipeline/core/event_queue.h"
#include "pipeline/core/log.h"

namespace ombrix {
namespace {

constexpr Uint16 kBufferFrames = 2048;
constexpr int kMaxWaitMs = 15000;
constexpr int kClockRecheckMs = 100;

}  // namespace

bool sdl_audio_state::announceFormat(int rateHz, int channels, const std::stop_token& stop) {
    stereo = channels > 1;
    // One channel leaves no side to choose, so an earlier choice is undone.
    if (!stereo) channel_mode = ChannelMode::Both;

    // Held from here until the wait releases it, so `sdl_audio_open` can't count its answer before
    // the announcement is counted.
    std::unique_lock lock(mutex);
    if (stop.stop_requested() || !pushUserEvent(EVENT_AUDIO_FORMAT, rateHz, channels)) return false;
    ++formatsAnnounced;
    // A stop can end the wait while its event is still to be answered. Because counts are
    // compared, that late answer doesn't pass for the next one: with 2 announced and 1 answered,
    // the wait goes on.
    return ack.wait(lock, stop, [this] { return formatsAnswered == formatsAnnounced; });
}

// Paced by the clock and not by the device, which may be missing or stuck without the picture
// having to suffer.
void sdl_audio_state::write(std::span<const float> samples, double timeMs,
                            const std::stop_token& stop) {
    std::unique_lock lock(mutex);
    if (const auto roomAtMs = ring.roomAt(timeMs)) {
        // The callback needs the mutex to render, so it must be free while this thread sleeps.
        lock.unlock();
        waitForClock(*roomAtMs, stop);
        lock.lock();
    }
    ring.write(samples, timeMs);
}

void sdl_audio_state::drain(const std::stop_token& stop) {
    std::unique_lock lock(mutex);
    if (ring.empty()) return;
    const double endMs = ring.endTimeMs();
    lock.unlock();
    waitForClock(endMs, stop);
}

/// Neither a clock that no stream has set nor a time that only damage explains is waited for.
void sdl_audio_state::waitForClock(double timeMs, const std::stop_token& stop) {
    while (!stop.stop_requested() && timer.expectedPcr()) {
        const int aheadMs = msAfter(toStreamTime(timeMs), timer.now());
        if (aheadMs <= 0 || aheadMs > kMaxWaitMs) return;
        // The clock is read again after each step of at most 100 ms, so a change to it is noticed
        // during a long wait.
        timer.wait_until(std::min(aheadMs, kClockRecheckMs), stop);
    }
}

void sdl_audio_state::sdl_audio_open(int rateHz) {
    // A device that is open stays so when the format changes; the ring converts the new rate to
    // the device's. `openDevice` fills `spec` even when it fails, so `freq` can be read below and
    // the decoder gets its answer without a device.
    if (!spec) openDevice(rateHz);
    {
        const std::lock_guard lock(mutex);
        ring.reset(rateHz, spec->freq);
        ++formatsAnswered;
    }
    ack.notify_all();
    // Only a successful opening sets `latency`. SDL opens a device paused, and this starts it once
    // the ring is ready.
    if (latency) SDL_PauseAudio(0);
}

void sdl_audio_state::openDevice(int rateHz) {
    SDL_AudioSpec wanted{.freq = rateHz,
                         .format = AUDIO_S16,
                         .channels = 2,
                         .samples = kBufferFrames,
                         .callback = sdl_audio_callback,
                         .userdata = this};
    spec = wanted;
    int result = SDL_OpenAudio(&wanted, &*spec);
    const SDL_AudioSpec granted = *spec;
    if (result == 0 && (granted.format != AUDIO_S16 || granted.channels != 2)) {
        // SDL converts formats and channels when given no choice. The rate is better done here.
        SDL_CloseAudio();
        spec = wanted;
        spec->freq = granted.freq;
        result = SDL_OpenAudio(&*spec, nullptr);
    }
    if (result != 0) {
        // Keeps the wanted rate in place of whatever the failed attempt left there.
        spec = wanted;
        return logLine("sdl_audio: Couldn't open audio: %s", SDL_GetError());
    }
    SDL_LockAudio();  // the device's thread runs already, and must see all of this
    latency.emplace(granted.freq, granted.samples);
    SDL_UnlockAudio();
    logLine("sdl_audio: Opened audio device at %d Hz, %s", granted.freq,
            granted.channels == 2 ? "stereo" : "mono");
}

void sdl_audio_state::sdl_audio_close() {
    // The callback uses `latency` and `spec` without a check, so both must outlast the device.
    if (latency) latency->closeDevice();
    latency.reset();
    spec.reset();
}

void sdl_audio_state::sdl_audio_callback(void* self, Uint8* buffer, int bytes) {
    auto& state = *static_cast<sdl_audio_state*>(self);
    const std::span samples(reinterpret_cast<std::int16_t*>(buffer), bytes / sizeof(std::int16_t));
    // Two samples make a frame: 8192 bytes are 4096 samples or 2048 frames.
    const std::int64_t latencyFrames = state.latency->SDL_AudioDelay(samples.size() / 2);
    const auto latencyMs = static_cast<StreamTime>(latencyFrames * 1000 / state.spec->freq);
    const std::lock_guard lock(state.mutex);
    // What is rendered now is heard only after the delay, so the ring is asked for the sound due
    // then. A delay of 4800 frames at 48000 Hz puts that 100 ms ahead.
    state.ring.render(samples, state.timer.now() + latencyMs, state.volume);
}

}  // namespace ombrix
