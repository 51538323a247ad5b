#include "bench/probes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <utility>

#include "bench/marked_clip.h"

namespace ombrix::bench {
namespace {

using namespace std::chrono_literals;

constexpr double kRateHz = test::Speakers::kRateHz;
constexpr int kAudible = 3000;
// The hum, a 1 kHz tone at 0.3 of full scale, is below kAudible for a tenth of a millisecond around
// each crossing of zero; a gap of two of its periods is a break.
constexpr double kHumGapSeconds = 0.002;

}  // namespace

double toSeconds(std::chrono::steady_clock::time_point time) {
    return std::chrono::duration<double>(time.time_since_epoch()).count();
}

ScreenProbe::ScreenProbe(const test::Desktop& desktop, const std::string& window, test::Rect area)
    : area(area),
      follower([this, &desktop, window](std::stop_token stop) {
          // Asking the server takes a few milliseconds: not for every reading of the screen.
          for (std::unique_lock lock(mutex); !stop.stop_requested();
               nextLook.wait_for(lock, stop, 250ms, [] { return false; })) {
              lock.unlock();
              const auto now = desktop.area(window);
              lock.lock();
              if (now) this->area = {now->x, now->y, this->area.width, this->area.height};
          }
      }),
      reader([this, &desktop](std::stop_token stop) {
          // A number counts when it is read twice: the picture may have changed under the first.
          std::optional<int> before;
          for (double beforeAt = 0; !stop.stop_requested(); std::this_thread::sleep_for(100us)) {
              const auto number = readPictureNumber(desktop, placed());
              const std::lock_guard lock(mutex);
              if (number && number == before && (seen.empty() || seen.back().number != *number)) {
                  seen.push_back({*number, beforeAt});
              }
              before = number;
              beforeAt = now();
          }
      }) {}

test::Rect ScreenProbe::placed() const {
    const std::lock_guard lock(mutex);
    return area;
}

std::vector<Sighting> ScreenProbe::sightings() const {
    const std::lock_guard lock(mutex);
    return seen;
}

SoundProbe::SoundProbe(const test::Speakers& speakers) {
    const std::string pipe = files / "pipe";
    mkfifo(pipe.c_str(), 0600);
    recorder.emplace(test::Arguments{"parec", "-d", "out.monitor", "--raw", "--format=s16le",
                                     "--rate=48000", "--channels=2", "--latency-msec=4"},
                     test::Process::Setup{speakers.environment(), "", pipe});
    thread = std::jthread([this, pipe] {
        const platform::Descriptor input(open(pipe.c_str(), O_RDONLY | O_CLOEXEC));
        std::int16_t chunk[32768];
        for (ssize_t bytes; (bytes = read(input.get(), chunk, sizeof chunk)) > 0;) {
            if (samples.size() > kRateHz) origins.push_back(now() - samples.size() / 2 / kRateHz);
            samples.insert(samples.end(), chunk, chunk + bytes / 2);
        }
    });
}

Heard SoundProbe::finish() {
    recorder.reset();
    thread.join();
    // The sink hands its monitor what it has mixed, up to one block before it plays it, and a read
    // comes later still when the recorder is slow to wake. Most reads begin with the first sample
    // of a block, which is played as it is handed over; the few that begin inside a block came
    // early. So neither the earliest nor the latest says when the sink played, a low quartile does.
    if (origins.empty()) return {};
    std::ranges::nth_element(origins, origins.begin() + origins.size() / 4);
    const double firstSampleAt = origins[origins.size() / 4];
    Heard heard;
    double lastBeep = 0;
    double lastHum = 0;
    double humFrom = 0;
    for (std::size_t i = 0; i + 1 < samples.size(); i += 2) {
        const double at = firstSampleAt + i / 2 / kRateHz;
        if (std::abs(samples[i]) > kAudible && at - std::exchange(lastBeep, at) > 0.3) {
            heard.beeps.push_back(at);
        }
        if (std::abs(samples[i + 1]) <= kAudible) continue;
        if (lastHum == 0) humFrom = at;
        if (lastHum > 0 && at - lastHum > kHumGapSeconds) {
            heard.hum.push_back({std::exchange(humFrom, at), lastHum});
        }
        lastHum = at;
    }
    if (lastHum > 0) heard.hum.push_back({humFrom, lastHum});
    return heard;
}

long statusOf(pid_t process, const std::string& field) {
    const std::string status = test::readText("/proc/" + std::to_string(process) + "/status");
    return std::stol(status.substr(status.find("\n" + field + ":") + field.size() + 2));
}

double cpuSecondsOf(pid_t process) {
    clockid_t clock{};
    timespec used{};
    if (clock_getcpuclockid(process, &clock) != 0 || clock_gettime(clock, &used) != 0) {
        throw std::runtime_error("the player has ended");
    }
    return used.tv_sec + used.tv_nsec / 1e9;
}

}  // namespace ombrix::bench
