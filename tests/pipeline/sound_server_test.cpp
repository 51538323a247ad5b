#include <SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>

#include "platform/audio_delay.h"
#include "support/desktop.h"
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

/// An SDL audio device on a sound server of its own, playing silence.
class SoundServer : public testing::Test {
protected:
    void SetUp() override {
        for (const auto& [name, value] : speakers.environment())
            setenv(name.c_str(), value.c_str(), 1);
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        ASSERT_EQ(SDL_Init(SDL_INIT_AUDIO | SDL_INIT_VIDEO | SDL_INIT_NOPARACHUTE), 0);
        SDL_AudioSpec wanted{.freq = Speakers::kRateHz,
                             .format = AUDIO_S16,
                             .channels = 2,
                             .samples = kBufferFrames,
                             .callback = Device::play,
                             .userdata = &device};
        ASSERT_EQ(SDL_OpenAudio(&wanted, nullptr), 0) << SDL_GetError();
        SDL_LockAudio();
        device.delay.emplace(Speakers::kRateHz, kBufferFrames);
        SDL_UnlockAudio();
        SDL_PauseAudio(0);
        ASSERT_TRUE(eventually([&] { return device.calls > 3; }));
    }

    void TearDown() override {
        device.delay.reset();
        SDL_Quit();
    }

    Speakers speakers;
    Device device;
};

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
