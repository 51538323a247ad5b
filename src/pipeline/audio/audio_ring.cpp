#include "pipeline/audio/audio_ring.h"

#include <algorithm>
#include <new>
#include <utility>

#include "pipeline/core/log.h"

namespace ombrix {
namespace {

constexpr int kChannels = 2;
constexpr int kInStepMs = 5;
constexpr int kStretchDivisor = 32000;  // each buffer makes good 1/32 of the difference

/// Stretching this much away would be heard as a wrong pitch for seconds.
constexpr int kMaxLateMs = 100;

/// Less than the shortest frame of a broadcast, more than the rounding of its time stamps.
constexpr double kMaxStampErrorMs = 15;

/// For the samples being written, and for a reader that is a little late.
constexpr double kReserveMs = 200;

}  // namespace

SoundPlan planSound(int lateMs, int deviceRateHz, int bufferFrames, bool stretching) {
    // A stretch, once begun, goes on until the sound is on time: ended at the edge of what is let
    // be, it would leave the sound that far off for good.
    if (!stretching && lateMs >= -kInStepMs && lateMs <= kInStepMs) return {SoundVerdict::Play};
    const int halfBufferMs = bufferFrames * 500 / deviceRateHz;
    if (lateMs < -halfBufferMs) return {SoundVerdict::Wait};
    if (lateMs > kMaxLateMs) return {SoundVerdict::Skip};
    return {SoundVerdict::Play, lateMs * deviceRateHz / kStretchDivisor};
}

std::int16_t toDeviceSample(float sample, float volume) {
    const float scaled = 0x1p31F * volume * sample;
    if (scaled >= 0x1p31F) return INT16_MAX;
    if (scaled <= -0x1p31F) return INT16_MIN;
    return static_cast<std::int16_t>(std::lrint(scaled) >> 16);
}

AudioRing::AudioRing() : ring(kFrames * kChannels), src(src_new(SRC_LINEAR, kChannels, nullptr)) {
    if (!src) throw std::bad_alloc();
}

void AudioRing::reset(int streamRateHz, int deviceRateHz) {
    rate = streamRateHz;
    deviceRate = deviceRateHz;
    read_pos = write_pos;
}

std::optional<double> AudioRing::roomAt(double timeMs) const {
    const double excessMs = exactMsAfter(timeMs, play_time) - (capacityMs() - kReserveMs);
    if (empty() || excessMs <= 0) return std::nullopt;
    return play_time + std::min(excessMs, toMs(write_pos - read_pos));
}

void AudioRing::write(std::span<const float> samples, double timeMs) {
    const double gapMs = exactMsAfter(timeMs, endTimeMs());
    const bool wasOverlapping = std::exchange(overlapping, false);
    std::size_t cutFrames = 0;
    if (empty() || std::abs(gapMs) >= capacityMs()) {
        read_pos = write_pos = lap_pos = 0;
        ring_start = play_time = timeMs;
        src_reset(src.get());
        starting = true;
    } else if (gapMs > kMaxStampErrorMs) {
        append(nullptr, toFrames(gapMs), endTimeMs());
    } else if (gapMs < -kMaxStampErrorMs) {
        if (!wasOverlapping) {
            logLine("sdl_audio: %u is smaller than %.2f, missing timestamp?", toStreamTime(timeMs),
                    endTimeMs());
        }
        overlapping = true;
        cutFrames = std::min(toFrames(-gapMs), samples.size() / kChannels);
    }
    append(samples.data() + cutFrames * kChannels, samples.size() / kChannels - cutFrames,
           timeMs + toMs(cutFrames));
}

/// Without samples it appends silence.
void AudioRing::append(const float* samples, std::size_t frames, double timeMs) {
    for (std::size_t done = 0; done < frames;) {
        const std::size_t place = write_pos % kFrames;
        const std::size_t count = std::min(frames - done, kFrames - place);
        if (write_pos + count > read_pos + kFrames) advance(write_pos + count - kFrames - read_pos);
        if (place == 0) {
            lap_pos = write_pos;
            ring_start = timeMs + toMs(done);
        }
        float* const target = &ring[place * kChannels];
        if (samples) {
            std::copy_n(samples + done * kChannels, count * kChannels, target);
        } else {
            std::fill_n(target, count * kChannels, 0.0F);
        }
        write_pos += count;
        done += count;
    }
}

// Once a lap the reader takes its time from the stream again, so small errors do not add up.
void AudioRing::advance(std::size_t frames) {
    read_pos += frames;
    play_time =
        read_pos >= lap_pos ? ring_start + toMs(read_pos - lap_pos) : play_time + toMs(frames);
}

void AudioRing::render(std::span<std::int16_t> buffer, StreamTime heardAt, float volume) {
    std::ranges::fill(buffer, 0);
    if (empty()) return;

    const int frames = static_cast<int>(buffer.size() / kChannels);
    SoundPlan plan{SoundVerdict::Play};
    int silentFrames = 0;
    if (std::exchange(starting, false)) {
        // The first sample is put where it is heard on time, to the frame: stretched there from
        // up to half a buffer away, the sound would be off for seconds.
        const double lateMs = exactMsAfter(heardAt, play_time);
        const double silentMs = std::max(-lateMs, 0.0);
        if (silentMs * deviceRate >= frames * 1000.0) return void(starting = true);
        silentFrames = static_cast<int>(std::lrint(silentMs * deviceRate / 1000));
        advance(std::min(toFrames(std::max(lateMs, 0.0)), write_pos - read_pos));
        if (empty()) return;
    } else {
        const int lateMs = msAfter(heardAt, toStreamTime(play_time));
        plan = planSound(lateMs, deviceRate, frames, stretching);
        stretching = plan.extraFrames != 0;
        if (plan.verdict == SoundVerdict::Wait) return;
        if (plan.verdict == SoundVerdict::Skip) {
            advance(std::min(toFrames(lateMs), write_pos - read_pos));
            src_reset(src.get());
            if (empty()) return;
        }
    }

    const double ratio = 1.0 * deviceRate / rate * frames / (frames + plan.extraFrames);
    const std::size_t made = resample(frames - silentFrames, ratio);
    std::transform(out.begin(), out.begin() + made * kChannels,
                   buffer.begin() + silentFrames * kChannels,
                   [volume](float sample) { return toDeviceSample(sample, volume); });
}

std::size_t AudioRing::resample(std::size_t frames, double ratio) {
    if (out.size() < frames * kChannels) out.resize(frames * kChannels);  // a new device only
    std::size_t made = 0;
    while (made < frames) {
        if (empty()) {
            logLine("sdl_audio: Audio buffer underrun!");
            break;
        }
        const std::size_t place = read_pos % kFrames;
        SRC_DATA data{
            .data_in = &ring[place * kChannels],
            .data_out = &out[made * kChannels],
            .input_frames = static_cast<long>(std::min(write_pos - read_pos, kFrames - place)),
            .output_frames = static_cast<long>(frames - made),
            .src_ratio = ratio,
        };
        if (const int error = src_process(src.get(), &data)) {
            logLine("sdl_audio: Error SRC returned %s", src_strerror(error));
            return 0;
        }
        made += data.output_frames_gen;
        advance(data.input_frames_used);
        if (data.output_frames_gen == 0 && data.input_frames_used == 0) break;
    }
    return made;
}

}  // namespace ombrix
