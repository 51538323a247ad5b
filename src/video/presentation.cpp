#include "video/presentation.h"

#include <algorithm>

namespace ombrix {
namespace {

constexpr StreamTime kLeadMs = 2;  // about what putting a picture up takes
constexpr int kMaxLateMs = 9;
constexpr int kMaxEarlyMs = 5000;

int truncateWithin(double value, int most) {
    return value >= 1 ? static_cast<int>(std::min<double>(value, most)) : 1;
}

int linesCutForShape(int cropV, int height) {
    if (!(cropV & (CROP_TO_16_9 | CROP_TO_16_10))) return 0;
    const double keptShare = cropV & CROP_TO_16_9 ? 0.75 : 0.8333333333333333;
    return (height - static_cast<int>(height * keptShare)) / 2;
}

}  // namespace

Schedule schedulePicture(StreamTime due, StreamTime now) {
    const int aheadMs = msAfter(due - kLeadMs, now);
    if (aheadMs < -kMaxLateMs || aheadMs > kMaxEarlyMs) return {Verdict::Drop};
    return aheadMs > 0 ? Schedule{Verdict::Wait, aheadMs} : Schedule{Verdict::Show};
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
    return {{picture.y + line * pitch + column, picture.u + chroma, picture.v + chroma},
            layout.height,
            pitch,
            layout.width};
}

}  // namespace ombrix
