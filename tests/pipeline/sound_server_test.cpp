#include <SDL.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio_delay.h"
#include "support/desktop.h"
#include "support/files.h"
#include "support/waiting.h"

namespace ombrix::test {
namespace {

constexpr int kBufferFrames = 2048;

struct Device {
    std::optional<platform::AudioDelay> delay;
    std::atomic<int> calls = 0;

    static void play(void* self, Uint8* buffer, int bytes) {
        auto& device = *static_cast<Device*>(self);
        std::memset(buffer, 0, bytes);
        if (device.delay) device.delay->SDL_AudioDelay(bytes / 4);
        ++device.calls;
    }
};

/// Opens SDL's audio device on those speakers and lets it play.
void openDevice(const Speakers& speakers, void (*play)(void*, Uint8*, int), auto& device) {
    for (const auto& [name, value] : speakers.environment()) setenv(name.c_str(), value.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_Init(SDL_INIT_AUDIO | SDL_INIT_VIDEO | SDL_INIT_NOPARACHUTE), 0);
    SDL_AudioSpec wanted{.freq = Speakers::kRateHz,
                         .format = AUDIO_S16,
                         .channels = 2,
                         .samples = kBufferFrames,
                         .callback = play,
                         .userdata = &device};
    ASSERT_EQ(SDL_OpenAudio(&wanted, nullptr), 0) << SDL_GetError();
    SDL_LockAudio();
    device.delay.emplace(Speakers::kRateHz, kBufferFrames);
    SDL_UnlockAudio();
    SDL_PauseAudio(0);
}

/// An SDL audio device on a sound server of its own, playing silence.
class SoundServer : public testing::Test {
protected:
    void SetUp() override {
        openDevice(speakers, Device::play, device);
        ASSERT_TRUE(eventually([&] { return device.calls > 3; }));
    }

    void TearDown() override {
        device.delay.reset();
        SDL_Quit();
    }

    Speakers speakers;
    Device device;
};

using Clock = std::chrono::steady_clock;

/// Plays frames that tell which they are, counting from 1: the low 15 bits on the left, the next
/// on the right.
struct CountingDevice {
    struct Buffer {
        std::int64_t firstFrame;
        Clock::time_point handedAt;
        int delayFrames;
    };

    std::optional<platform::AudioDelay> delay;
    std::mutex mutex;
    std::vector<Buffer> handed;
    std::int64_t nextFrame = 1;

    static void play(void* self, Uint8* buffer, int bytes) {
        auto& device = *static_cast<CountingDevice*>(self);
        const std::span samples(reinterpret_cast<std::int16_t*>(buffer), bytes / 2);
        const Clock::time_point now = Clock::now();
        const int delayFrames = device.delay->SDL_AudioDelay(samples.size() / 2);
        const std::lock_guard lock(device.mutex);
        device.handed.push_back({device.nextFrame, now, delayFrames});
        for (std::size_t i = 0; i < samples.size(); i += 2, ++device.nextFrame) {
            samples[i] = static_cast<std::int16_t>(device.nextFrame & 0x7FFF);
            samples[i + 1] = static_cast<std::int16_t>(device.nextFrame >> 15 & 0x7FFF);
        }
    }
};

/// Reads the pipe that a sound server plays into as a sound card would: so many frames a second,
/// each heard as it is read.
class Listener {
public:
    static constexpr int kLateFrames = Speakers::kRateHz / 1000;

    explicit Listener(const std::string& pipe)
        : pipe(open(pipe.c_str(), O_RDONLY | O_NONBLOCK)),
          thread([this](const std::stop_token& stop) { listen(stop); }) {}
    ~Listener() {
        thread.request_stop();
        thread.join();
        close(pipe);
    }

    /// The server did not keep up with the device, which then played less than it was due to. What
    /// was handed over before is heard late, which no estimate foresees.
    bool fellBehind() {
        const std::lock_guard lock(mutex);
        return isBehind;
    }

    std::optional<Clock::time_point> heardAt(std::int64_t frame) {
        const std::lock_guard lock(mutex);
        const auto found = heard.find(frame);
        return found != heard.end() ? std::optional(found->second) : std::nullopt;
    }

private:
    void listen(const std::stop_token& stop) {
        std::optional<Clock::time_point> start;  // when the first frame came, and was heard
        std::int64_t played = 0;
        std::vector<std::array<std::int16_t, 2>> frames(Speakers::kRateHz);
        while (!stop.stop_requested()) {
            const double dueFrames =
                start ? std::chrono::duration<double>(Clock::now() - *start).count() *
                                Speakers::kRateHz -
                            played
                      : 1;
            const ssize_t bytes =
                read(pipe, frames.data(),
                     std::clamp<std::size_t>(dueFrames, 0, frames.size()) * sizeof frames[0]);
            const std::size_t count = bytes > 0 ? bytes / sizeof frames[0] : 0;
            if (!start && count > 0) start = Clock::now();

            const std::lock_guard lock(mutex);
            isBehind |= start && dueFrames - count > kLateFrames;
            for (std::size_t i = 0; i < count; ++i, ++played) {
                const std::int64_t frame = frames[i][0] | std::int64_t{frames[i][1]} << 15;
                heard.try_emplace(frame, *start + std::chrono::nanoseconds(played * 1000000000 /
                                                                           Speakers::kRateHz));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));  // a sound card's period
        }
    }

    const int pipe;
    std::mutex mutex;
    std::map<std::int64_t, Clock::time_point> heard;  // of each frame, by its number
    bool isBehind = false;
    std::jthread thread;
};

/// An SDL audio device on a sound server of its own, which plays into a pipe that the test reads.
class PipedSoundServer : public testing::Test {
protected:
    void SetUp() override { openDevice(speakers, CountingDevice::play, device); }

    void TearDown() override {
        device.delay.reset();
        SDL_Quit();
    }

    std::vector<CountingDevice::Buffer> handed() {
        const std::lock_guard lock(device.mutex);
        return device.handed;
    }

    const TempDir files;
    const std::string pipe = files / "device";
    Speakers speakers{"module-pipe-sink sink_name=out rate=48000 file=" + pipe};
    Listener listener{pipe};
    CountingDevice device;
};

TEST_F(PipedSoundServer, TheDelayIsHowLongTheDeviceTakesToPlayABuffer) {
    constexpr std::size_t kBuffers = 60;
    ASSERT_TRUE(eventually([&] {
        const auto buffers = handed();
        return buffers.size() > kBuffers && listener.heardAt(buffers[kBuffers].firstFrame);
    }));
    SDL_PauseAudio(1);
    if (listener.fellBehind()) GTEST_SKIP() << "the sound server fell behind";

    // Until the server has answered, a guess has to do.
    const auto buffers = handed();
    auto buffer = std::ranges::find_if(
        buffers, [&](const auto& each) { return each.delayFrames != buffers[0].delayFrames; });
    ASSERT_LT(buffer - buffers.begin(), std::ssize(buffers) / 2);
    std::vector<double> errorsMs;
    for (; buffer != buffers.begin() + kBuffers; ++buffer) {
        const auto heardAt = listener.heardAt(buffer->firstFrame);
        ASSERT_TRUE(heardAt);
        const std::chrono::duration<double, std::milli> tookMs = *heardAt - buffer->handedAt;
        errorsMs.push_back(
            std::abs(buffer->delayFrames * 1000.0 / Speakers::kRateHz - tookMs.count()));
    }
    // An answer that is slow to come says little of when the server measured. On a busy machine
    // a few are, and the sound still has to stay in step with the picture.
    std::ranges::sort(errorsMs);
    EXPECT_LT(errorsMs[errorsMs.size() / 2], 2);
    EXPECT_LT(errorsMs.back(), 20);
}

TEST_F(SoundServer, CaptionsWhileTheDevicePlaysLeaveItWhole) {
    ASSERT_NE(SDL_SetVideoMode(64, 64, 0, 0), nullptr) << SDL_GetError();
    for (int caption = 0; caption < 20000; ++caption) {
        SDL_WM_SetCaption(std::to_string(caption).c_str(), nullptr);
    }
    const int calls = device.calls;
    EXPECT_TRUE(eventually([&] { return device.calls > calls + 3; }));
    SDL_PauseAudio(1);
    device.delay->closeDevice();
}

TEST_F(SoundServer, TheDeviceClosesWhenTheServerStopsAnswering) {
    speakers.freeze();
    SDL_PauseAudio(1);
    std::atomic<bool> closed = false;
    std::thread closing([&] {
        device.delay->closeDevice();
        closed = true;
    });
    EXPECT_TRUE(eventually([&] { return closed.load(); }));
    speakers.thaw();  // what lets a device that did not close go on, so that the test can end
    closing.join();
}

}  // namespace
}  // namespace ombrix::test
