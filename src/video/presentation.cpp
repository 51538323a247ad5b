#include "video/presentation.h"

#include <algorithm>
#include <cmath>

namespace ombrix {
namespace {

constexpr int kMaxEarlyMs = 5000;

// Every picture before is late by what the guess lacks, so soon: of four readings, the middle two
// already leave out a picture that was held up.
constexpr std::size_t kTrustedAfterReadings = 4;

int truncateWithin(double value, int most) {
    return value >= 1 ? static_cast<int>(std::min<double>(value, most)) : 1;
}

int linesCutForShape(int cropV, int height) {
    if (!(cropV & (CROP_TO_16_9 | CROP_TO_16_10))) return 0;
    const double keptShare = cropV & CROP_TO_16_9 ? 0.75 : 0.8333333333333333;
    return (height - static_cast<int>(height * keptShare)) / 2;
}

}  // namespace

Schedule schedulePicture(StreamTime due, StreamTime now, int leadMs) {
    const int aheadMs = msAfter(due - static_cast<StreamTime>(leadMs), now);
    if (aheadMs < -kMaxLateMs || aheadMs > kMaxEarlyMs) return {Verdict::Drop};
    return aheadMs > 0 ? Schedule{Verdict::Wait, aheadMs} : Schedule{Verdict::Show};
}

void PutUpTime::add(int ms) {
    readings[count++ % kReadings] = ms;
}

// The mean of the middle half: a picture held up by another thread says nothing about the next,
// and the clock's whole milliseconds make each reading up to one too high or too low, which the
// mean evens out where a median would not.
std::optional<double> PutUpTime::typicalMs() const {
    if (count < kTrustedAfterReadings) return std::nullopt;
    std::array<int, kReadings> sorted = readings;
    const auto used = sorted.begin() + std::min(count, kReadings);
    std::sort(sorted.begin(), used);
    const auto size = used - sorted.begin();
    const auto first = sorted.begin() + (size + 2) / 4;  // of four, the middle two
    const auto last = used - (size + 2) / 4;
    double sum = 0;
    for (auto reading = first; reading != last; ++reading) sum += *reading;
    return sum / static_cast<double>(last - first);
}

int PutUpTime::leadMs() const {
    const auto typical = typicalMs();
    if (!typical) return kFirstGuessMs;
    return static_cast<int>(std::lround(std::min<double>(*typical, kMaxLeadMs)));
}

Layout layOut(const DisplaySettings& settings, const PictureFormat& format) {
    Layout layout;
    layout.aspect = settings.aspect != 0 ? settings.aspect : format.aspect;
    layout.wantedWindowWidth = truncateWithin(settings.height * layout.aspect, INT16_MAX);

    int w = layout.wantedWindowWidth;
    int h = settings.height;
    if (w > settings.width) {
        w = settings.width;
        h = truncateWithin(w / layout.aspect, settings.height);
    }
    layout.rect = {static_cast<Sint16>((settings.width - w) / 2),
                   static_cast<Sint16>((settings.height - h) / 2), static_cast<Uint16>(w),
                   static_cast<Uint16>(h)};

    layout.cropH = settings.cropH & kCropPixelsMask;
    layout.cropV =
        (settings.cropV & kCropPixelsMask) + linesCutForShape(settings.cropV, format.height);
    layout.width = format.width - 2 * layout.cropH;
    layout.height = format.height - 2 * layout.cropV;
    return layout;
}

FramePlanes visiblePlanes(const Picture& picture, const Layout& layout, int pan) {
    const int pitch = picture.block.pitch;
    const int line = picture.format.top + layout.cropV + pan;
    const int column = picture.format.left + layout.cropH;
    const int chroma = line / 2 * (pitch / 2) + column / 2;
    return {{picture.luma + line * pitch + column, picture.firstChroma + chroma,
             picture.secondChroma + chroma},
            layout.height,
            pitch,
            layout.width};
}

}  // namespace ombrix
