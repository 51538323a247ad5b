/*
 * Gathers the FIFO's units into one contiguous input and works out when each frame in it plays. A
 * time stamp waits with the offset of its unit until a frame begins there or further on. Between
 * stamps the time advances by the samples written or skipped.
 */
#include "pipeline/decode/audio_feed.h"

#include <SDL.h>

#include <cstring>

#include "pipeline/core/log.h"

namespace ombrix {
namespace {

constexpr std::uint32_t kReportIntervalMs = 500;

}  // namespace

AudioFeed::AudioFeed(const char* component, std::size_t capacity, std::size_t paddingBytes,
                     AudioSink& sink, StreamObserver& observer, const std::stop_token& stop)
    : sink(sink),
      component(component),
      capacity(capacity),
      observer(observer),
      stop(stop),
      buffer(capacity + paddingBytes) {}

bool AudioFeed::fill(FIFO& fifo) {
    while (const auto unit = fifo.pop()) {
        if (unit->data.size() > capacity - filled) {
            logLine("%s: PES size %zu too large (%zu), contact the author!", component,
                    unit->data.size(), capacity - filled);
            consume(filled);  // the frame that they begin has lost its end
            continue;
        }
        if (unit->pts != kNoTime) stamps.push_back({filled, unit->pts});
        std::ranges::copy(unit->data, buffer.data() + filled);
        filled += unit->data.size();
        return true;
    }
    return false;
}

void AudioFeed::consume(std::size_t bytes) {
    // Takes up the stamps at or before the cut; left in the list, those before it would wrap below
    // zero in the subtraction.
    beginFrame(bytes);
    for (Stamp& stamp : stamps) stamp.offset -= bytes;
    filled -= bytes;
    std::memmove(buffer.data(), buffer.data() + bytes, filled);
}

void AudioFeed::beginFrame(std::size_t offset) {
    // With units at 0 and 1000 and frames of 600 bytes, the frames at 0 and 1200 take a stamp; the
    // one at 600 runs on.
    while (!stamps.empty() && stamps.front().offset <= offset) {
        timeMs = stamps.front().pts;
        stamps.erase(stamps.begin());
    }
}

void AudioFeed::setFormat(const AudioFormat& format, int bitsPerSecond) {
    if (format != announced) {
        // Stays empty if the sink does not accept the format, which makes write() drop samples and
        // the next frame ask again.
        announced.reset();
        if (!sink.announceFormat(format.rateHz, format.channels > 1 ? 2 : 1, stop)) return;
        announced = format;
    }
    const std::uint32_t now = SDL_GetTicks();
    if (!lastReport || now - *lastReport > kReportIntervalMs) {
        observer.SetAudioInfo(format.rateHz, bitsPerSecond, format.channels);
        lastReport = now;
    }
}

void AudioFeed::write(std::span<const float> samples) {
    if (!announced || !timeMs) return;
    sink.write(samples, *timeMs, stop);
    // 512 values are 256 pairs: 5.33 ms at 48000 Hz.
    skip(static_cast<double>(samples.size() / 2) * 1000 / announced->rateHz);
}

void AudioFeed::skip(double durationMs) {
    if (timeMs) *timeMs += durationMs;
}

}  // namespace ombrix
