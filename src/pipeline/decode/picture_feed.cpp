#include "pipeline/decode/picture_feed.h"

#include <SDL.h>

#include <algorithm>
#include <climits>

namespace ombrix {
namespace {

constexpr std::uint32_t kBitRateWindowMs = 500;

}  // namespace

PictureFeed::PictureFeed(PictureSink& sink, StreamObserver& observer)
    : sink(sink), observer(observer) {
    restartWindow();
}

void PictureFeed::queue(Picture picture, int nominalBitRate) {
    picture.changed = picture.format != lastFormat;
    if (picture.changed) {
        lastFormat = picture.format;
        observer.SetVideoInfo(lastFormat.width, lastFormat.height, nominalBitRate,
                              lastFormat.aspect);
        restartWindow();
    }
    sink.queuePicture(picture);

    if (const std::uint32_t elapsedMs = SDL_GetTicks() - windowStart;
        elapsedMs > kBitRateWindowMs) {
        const std::size_t bitsPerSecond = byteCount * 8000 / elapsedMs;
        observer.SetActualBitrate(static_cast<int>(std::min<std::size_t>(bitsPerSecond, INT_MAX)));
        restartWindow();
    }
}

void PictureFeed::restartWindow() {
    byteCount = 0;
    windowStart = SDL_GetTicks();
}

double h264DisplayAspect(int width, int height, double sampleAspect) {
    const int activeWidth = width < 32 ? width : width / 32 * 32;
    return activeWidth * sampleAspect / height;
}

}  // namespace ombrix
