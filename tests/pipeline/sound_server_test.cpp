#include <SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <optional>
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

TEST(SoundServer, TheDeviceClosesWhenTheServerStopsAnswering) {
    Speakers speakers;
    for (const auto& [name, value] : speakers.environment()) setenv(name.c_str(), value.c_str(), 1);
    ASSERT_EQ(SDL_Init(SDL_INIT_AUDIO | SDL_INIT_NOPARACHUTE), 0);
    Device device;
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
    device.delay.reset();
    SDL_Quit();
}

}  // namespace
}  // namespace ombrix::test
