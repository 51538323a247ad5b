#pragma once

#include <atomic>
#include <cstdint>
#include <span>
#include <stop_token>

namespace ombrix {

/// Which of a stereo stream's channels are heard, on both sides.
enum class ChannelMode : std::uint8_t { Both, Left, Right };

/// Where an audio decoder plays. One decoder thread uses it at a time; a stop ends every wait.
class AudioSink {
public:
    virtual ~AudioSink() = default;

    /// Waits until the output is ready for this format. False when it is not.
    virtual bool announceFormat(int rateHz, int channels, const std::stop_token& stop) = 0;

    /// Left and right samples in turn, the first of which are due at that stream time.
    /// Waits while they are further ahead of the clock than the output can hold.
    virtual void write(std::span<const float> samples, double timeMs,
                       const std::stop_token& stop) = 0;

    /// Waits until all that was written has had its time.
    virtual void drain(const std::stop_token& stop) = 0;

    /// The viewer's choice, which the decoder applies.
    std::atomic<ChannelMode> channel_mode = ChannelMode::Both;
};

}  // namespace ombrix
