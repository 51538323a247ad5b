#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "support/desktop.h"

namespace ombrix::bench {

/// Monotonic time in seconds, which is the unit of every time here.
double toSeconds(std::chrono::steady_clock::time_point time);
inline double now() {
    return toSeconds(std::chrono::steady_clock::now());
}

struct Sighting {
    int number;
    double at;
};

/// Notes when each numbered picture appears in the window, which it follows as it moves. The
/// picture is looked for in an area of that size at the window's top left corner, and nowhere else:
/// in a window of another shape or size the numbers are not where they are looked for.
class ScreenProbe {
public:
    ScreenProbe(const test::Desktop& desktop, const std::string& window, test::Rect area);

    std::vector<Sighting> sightings() const;

private:
    test::Rect placed() const;

    mutable std::mutex mutex;
    std::condition_variable_any nextLook;
    test::Rect area;
    std::vector<Sighting> seen;
    std::jthread follower;
    std::jthread reader;
};

struct Heard {
    struct Span {
        double from, to;
    };

    std::vector<double> beeps;
    std::vector<Span> hum;  // each stretch of it without a break
};

/// Listens to the sink's monitor, closely enough to tell when each sample was played.
class SoundProbe {
public:
    explicit SoundProbe(const test::Speakers& speakers);
    ~SoundProbe() { recorder.reset(); }

    /// Stops listening.
    Heard finish();

private:
    test::TempDir files;
    std::optional<test::Process> recorder;
    std::vector<std::int16_t> samples;
    std::vector<double> origins;  // when the first sample was played, as each read tells
    std::jthread thread;
};

/// A number from the process's status, such as "VmHWM" in kB or "Threads".
long statusOf(pid_t process, const std::string& field);

/// Of all its threads, also those that have ended.
double cpuSecondsOf(pid_t process);

}  // namespace ombrix::bench
