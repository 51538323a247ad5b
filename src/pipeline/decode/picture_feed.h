#pragma once

#include <cstddef>
#include <cstdint>

#include "pipeline/core/log.h"
#include "pipeline/decode/fifo.h"
#include "pipeline/decode/picture_sink.h"
#include "pipeline/stream_observer.h"

namespace ombrix {

/// What the video decoders share: it queues their pictures, marks and reports changes of format,
/// meters the bit rate, and flushes the pool at the end. It must outlive the codec.
class PictureFeed {
public:
    PictureFeed(PictureSink& sink, StreamObserver& observer);
    PictureFeed(const PictureFeed&) = delete;
    ~PictureFeed() { sink.flushPictures(); }

    /// Takes every unit to `codec.decode`. At the end of the stream `codec.finish` hands out the
    /// pictures that it still holds, and this returns when they have been shown.
    void play(const char* component, FIFO& fifo, auto& codec, const std::stop_token& stop) {
        logThreadStarted(component);
        while (const auto unit = fifo.pop()) {
            byteCount += unit->data.size();
            codec.decode(*unit);
        }
        if (!stop.stop_requested()) codec.finish();
        sink.drainPictures(stop);
        logThreadFinished(component);
    }

    /// `nominalBitRate` is what the stream says of itself, or -1.
    void queue(Picture picture, int nominalBitRate);

    PictureSink& sink;

private:
    void restartWindow();

    StreamObserver& observer;
    PictureFormat lastFormat;
    std::size_t byteCount = 0;
    std::uint32_t windowStart = 0;
};

/// The display aspect of an H.264 picture. Its width counts in whole multiples of 32 samples,
/// which makes 720 the 704 that television's sample ratios refer to.
double h264DisplayAspect(int width, int height, double sampleAspect);

}  // namespace ombrix
