#pragma once

#include <optional>
#include <vector>

#include "pipeline/audio/audio_sink.h"
#include "pipeline/decode/fifo.h"
#include "pipeline/stream_observer.h"

namespace ombrix {

struct AudioFormat {
    int rateHz = 0;
    float channels = 0;  // as the viewer is told: 5.1 is five and a low-frequency one
    int layout = 0;      // the codec's own description of them

    bool operator==(const AudioFormat&) const = default;
};

/// What the audio decoders share: it gathers units so that frames may straddle them, gives each
/// frame its time, announces and reports formats, and writes the samples.
class AudioFeed {
public:
    /// `capacity` bytes of input are followed by `paddingBytes` that a codec may run into.
    AudioFeed(const char* component, std::size_t capacity, std::size_t paddingBytes,
              AudioSink& sink, StreamObserver& observer, const std::stop_token& stop);

    /// Waits for the next unit and puts it behind the bytes not yet consumed.
    /// False when no more will come.
    bool fill(FIFO& fifo);

    std::span<std::uint8_t> input() { return std::span(buffer).first(filled); }

    /// Drops the first bytes of the input and keeps the rest for the next unit.
    void consume(std::size_t bytes);

    /// A frame begins at that offset of the input. It takes the time of a unit in which it is the
    /// first to begin; otherwise it follows the frame before.
    void beginFrame(std::size_t offset);

    /// Says what the frame holds. A new format waits until the output is ready for it.
    void setFormat(const AudioFormat& format, int bitsPerSecond);

    /// Plays left and right samples at the current time, and moves that on.
    void write(std::span<const float> samples);

    /// Moves the time on over a frame that could not be decoded.
    void skip(double durationMs);

    AudioSink& sink;

private:
    struct Stamp {
        std::size_t offset;
        StreamTime pts;
    };

    const char* const component;
    const std::size_t capacity;
    StreamObserver& observer;
    const std::stop_token& stop;

    std::vector<std::uint8_t> buffer;
    std::size_t filled = 0;
    std::vector<Stamp> stamps;  // of the units in the input in which no frame has begun yet
    std::optional<double> timeMs;
    std::optional<AudioFormat> announced;
    std::optional<std::uint32_t> lastReport;
};

}  // namespace ombrix
