#include "platform/audio_delay.h"

#include <SDL.h>
#include <pulse/pulseaudio.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <string>

namespace ombrix::platform {
namespace {

// What SDL keeps queued when it calls for more.
constexpr int kBuffersAtSoundServer = 3;
constexpr int kBuffersAtDevice = 2;

constexpr pa_usec_t kQuestionIntervalUs = 100000;
constexpr double kTransitUs = 2000;  // a buffer handed over this lately may not have arrived

constexpr int kLongestPollMs = 100;
constexpr auto kCloseGrace = std::chrono::seconds(1);

using Clock = std::chrono::steady_clock;
constexpr Clock::time_point kNotClosing = Clock::time_point::max();
std::atomic<Clock::time_point> closingSince = kNotClosing;

}  // namespace

// SDL's PulseAudio output waits on its main loop for room in its stream, and at the close for the
// stream to drain, and nothing else ends those waits: a sound server that stops answering would
// hold SDL_CloseAudio for ever. So no poll here lasts longer than a tenth of a second, and a device
// that has not closed within a second finds its loop failing, which ends SDL's waits. What SDL
// still has queued then is silence.
extern "C" int pa_mainloop_iterate(pa_mainloop* loop, int block, int* returned) {
    if (Clock::now() - closingSince.load() > kCloseGrace) return -1;
    int result = pa_mainloop_prepare(loop, block ? kLongestPollMs * 1000 : 0);
    if (result >= 0) result = pa_mainloop_poll(loop);
    if (result >= 0) result = pa_mainloop_dispatch(loop);
    if (result == -2 && returned) *returned = pa_mainloop_get_retval(loop);
    return result;
}

// SDL hands every window caption to its PulseAudio connection as the client's name, from the
// thread that sets the caption, while its audio thread runs the same main loop without a lock; the
// two corrupt the loop, which ends in an assertion inside the sound library or in a wait that
// never ends. So the name stays the caption that the device was opened under.
extern "C" pa_operation* pa_context_set_name(pa_context*, const char*, pa_context_success_cb_t,
                                             void*) {
    return nullptr;
}

std::optional<int> HeardTimes::handOver(std::size_t frames, double nowUs) {
    const double before = handedFrames;
    handedFrames += frames;
    handedAtUs = nowUs;
    if (answerCount == 0) return std::nullopt;
    auto sorted = origins;
    std::ranges::sort(sorted);
    const double heardFrames = (nowUs - sorted[sorted.size() / 2]) * framesPerUs;
    return static_cast<int>(std::clamp(before - heardFrames, 0.0, 1e7));
}

bool HeardTimes::answer(double askedAtUs, double answeredAtUs, double queuedUs) {
    if (handedAtUs + kTransitUs > askedAtUs) return false;
    const double answeredAt = (askedAtUs + answeredAtUs) / 2;
    const double origin = answeredAt + queuedUs - handedFrames / framesPerUs;
    if (answerCount == 0) origins.fill(origin);  // better than a guess, until others outvote it
    origins[answerCount++ % origins.size()] = origin;
    return true;
}

/// A second connection to PulseAudio, which watches this process's stream on a thread of its own.
class AudioDelay::SoundServer {
public:
    explicit SoundServer(int rateHz) : heard(rateHz) {
        if (!context || pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
            return;
        }
        pa_context_rttime_new(context, pa_rtclock_now(), onTimer, this);
        pa_threaded_mainloop_start(loop);
    }
    SoundServer(const SoundServer&) = delete;

    ~SoundServer() {
        stop();
        if (context) {
            pa_context_disconnect(context);
            pa_context_unref(context);
        }
        if (loop) pa_threaded_mainloop_free(loop);
    }

    /// Its answers so far still count.
    void stop() {
        if (loop) pa_threaded_mainloop_stop(loop);
    }

    std::optional<int> delayOfNext(std::size_t frames) {
        const std::lock_guard lock(mutex);
        return heard.handOver(frames, static_cast<double>(pa_rtclock_now()));
    }

private:
    static void onTimer(pa_mainloop_api*, pa_time_event* timer, const timeval*, void* self) {
        auto& server = *static_cast<SoundServer*>(self);
        server.ask();
        pa_context_rttime_restart(server.context, timer, pa_rtclock_now() + kQuestionIntervalUs);
    }

    static void onStream(pa_context*, const pa_sink_input_info* stream, int, void* self) {
        auto& server = *static_cast<SoundServer*>(self);
        if (stream) return server.note(*stream);
        server.askedAt.reset();
    }

    void ask() {
        if (askedAt || pa_context_get_state(context) != PA_CONTEXT_READY) return;
        if (pa_operation* question = pa_context_get_sink_input_info_list(context, onStream, this)) {
            askedAt = pa_rtclock_now();
            pa_operation_unref(question);
        }
    }

    void note(const pa_sink_input_info& stream) {
        const char* owner = pa_proplist_gets(stream.proplist, PA_PROP_APPLICATION_PROCESS_ID);
        const pa_usec_t queuedUs = stream.buffer_usec + stream.sink_usec;  // 0: it does not say
        if (!owner || owner != std::to_string(getpid()) || queuedUs == 0) return;

        const std::lock_guard lock(mutex);
        heard.answer(static_cast<double>(*askedAt), static_cast<double>(pa_rtclock_now()),
                     static_cast<double>(queuedUs));
    }

    pa_threaded_mainloop* const loop = pa_threaded_mainloop_new();
    pa_context* const context =
        loop ? pa_context_new(pa_threaded_mainloop_get_api(loop), "Ombrix") : nullptr;
    std::optional<pa_usec_t> askedAt;  // of the question that is out; the loop's thread only

    std::mutex mutex;  // guards what is heard
    HeardTimes heard;
};

bool playsThroughSoundServer(std::string_view driver) {
    return driver == "pulse" || driver == "pulseaudio";
}

AudioDelay::AudioDelay(int rateHz, int bufferFrames) {
    char driver[32] = "";
    SDL_AudioDriverName(driver, sizeof driver);
    if (playsThroughSoundServer(driver)) server = std::make_unique<SoundServer>(rateHz);
    bufferedFrames = bufferFrames * (server ? kBuffersAtSoundServer : kBuffersAtDevice);
}

AudioDelay::~AudioDelay() = default;

void AudioDelay::closeDevice() {
    if (server) server->stop();  // or the error would end its loop as well
    closingSince = Clock::now();
    SDL_CloseAudio();
    closingSince = kNotClosing;
}

int AudioDelay::SDL_AudioDelay(std::size_t handedFrames) {
    return server ? server->delayOfNext(handedFrames).value_or(bufferedFrames) : bufferedFrames;
}

}  // namespace ombrix::platform
