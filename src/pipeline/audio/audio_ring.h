#pragma once

#include <samplerate.h>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "pipeline/core/handle.h"
#include "pipeline/core/stream_time.h"

namespace ombrix {

enum class SoundVerdict { Play, Wait, Skip };

struct SoundPlan {
    SoundVerdict verdict;
    int extraFrames = 0;  // to play within this buffer; negative for fewer
};

/// What to do with the next device buffer when its sound would be heard `lateMs` after its time;
/// `stretching`: the buffer before it was stretched.
SoundPlan planSound(int lateMs, int deviceRateHz, int bufferFrames, bool stretching = false);

/// A sample at a volume from 0 to 1, as the device takes it.
std::int16_t toDeviceSample(float sample, float volume);

/// Stereo sound on its way from a decoder to the device, resampled to the device's rate and
/// stretched to stay in step with the clock. Its owner guards it.
class AudioRing {
public:
    static constexpr std::size_t kFrames = 0x20000;

    AudioRing();

    /// Empties the ring for a stream of that rate.
    void reset(int streamRateHz, int deviceRateHz);

    /// Appends left and right samples that begin at that time. A gap in the times becomes silence
    /// and an overlap is cut, so that what follows a loss stays in step. A full ring gives up its
    /// oldest samples.
    void write(std::span<const float> samples, double timeMs);

    /// Fills a device buffer whose first sample will be heard at that time.
    void render(std::span<std::int16_t> buffer, StreamTime heardAt, float volume);

    bool empty() const { return read_pos == write_pos; }

    /// When the ring will have played enough to take samples of that time; none if it can now.
    std::optional<double> roomAt(double timeMs) const;

    /// The time at which the last sample written ends.
    double endTimeMs() const { return ring_start + toMs(write_pos - lap_pos); }

private:
    double toMs(std::size_t frames) const { return static_cast<double>(frames) * 1000 / rate; }
    double capacityMs() const { return toMs(kFrames); }
    std::size_t toFrames(double ms) const { return std::llrint(ms * rate / 1000); }
    void append(const float* samples, std::size_t frames, double timeMs);
    void advance(std::size_t frames);
    std::size_t resample(std::size_t frames, double ratio);

    std::vector<float> ring;
    std::vector<float> out;
    Handle<SRC_STATE, src_delete> src;
    int rate = 48000;
    int deviceRate = 48000;

    // Frames since the ring was last empty; modulo kFrames they are places in it.
    std::size_t read_pos = 0;
    std::size_t write_pos = 0;
    std::size_t lap_pos = 0;  // where the writer's lap began
    double ring_start = 0;    // the stream time of the frame at `lap_pos`
    double play_time = 0;     // the stream time of the frame at `read_pos`
    bool overlapping = false;
    bool starting = false;    // the next buffer is the first of a stream
    bool stretching = false;  // the last one was
};

}  // namespace ombrix
