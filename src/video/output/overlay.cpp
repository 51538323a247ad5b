#include "video/output/overlay.h"

#include <algorithm>
#include <mutex>

#include "pipeline/core/log.h"
#include "platform/event_poll.h"
#include "platform/window.h"
#include "video/output/full_range.h"

namespace ombrix {
namespace {

/// Against tearing: waits until the display's beam has passed the window, where it tells of one.
void waitForBeam() {
    SDL_Rect window;
    if (!platform::SDL_GetScanline() || !platform::SDL_GetWindowPosition(&window)) return;
    const int bottom = window.y + window.h;
    while (platform::SDL_GetScanline().value_or(bottom) < bottom) {
    }
}

}  // namespace

bool convertsOverlayItself(bool knowsScreenPixels, bool postProcessing, const SDL_Rect& rect) {
    const FrameSize size = scaledSize(rect);
    return knowsScreenPixels && !postProcessing && size.width >= 2 && size.lines >= 2;
}

Overlay::Overlay(const OutputOptions& options) : Output(options) {
    logLine("Overlay: Created Overlay object");
}

Overlay::~Overlay() {
    logLine("Overlay: Destroyed Overlay object");
}

bool Overlay::openSurface() {
    overlay.reset(SDL_CreateYUVOverlay(width, lines(), SDL_YV12_OVERLAY, screen));
    if (!overlay) return false;
    // Whether the display converts it as video is known only once one is made.
    converting.reset();
    if (!overlay->hw_overlay) {
        if (wantsOwnConversion()) converting = pixelLayoutOf(*screen->format);
        const FrameSize size = softwareSize(converting.has_value());
        if (size != FrameSize{width, lines()}) {
            overlay.reset(SDL_CreateYUVOverlay(size.width, size.lines, SDL_YV12_OVERLAY, screen));
            if (!overlay) return false;
        }
    }
    logLine("Overlay: Created %s overlay, size %dx%d",
            overlay->hw_overlay ? "hardware" : "software", overlay->w, overlay->h);
    return true;
}

std::optional<Output::Target> Overlay::lock() {
    if (!overlay || SDL_LockYUVOverlay(overlay.get()) != 0) return std::nullopt;
    return Target{fromYvuOrder<TargetPlanes>(overlay->pixels),
                  fromYvuOrder<Pitches>(overlay->pitches), overlay->w, overlay->h};
}

bool Overlay::wantsScaled() const {
    return !postProcessing() && scalingPays({width, lines()}, shownIn);
}

bool Overlay::wantsOwnConversion() const {
    return convertsOverlayItself(screen && pixelLayoutOf(*screen->format), postProcessing(),
                                 shownIn);
}

FrameSize Overlay::softwareSize(bool ownConversion) const {
    return ownConversion || wantsScaled() ? scaledSize(shownIn) : FrameSize{width, lines()};
}

bool Overlay::surfaceFits() const {
    if (!overlay || overlay->hw_overlay) return true;
    const bool own = wantsOwnConversion();
    return own == converting.has_value() && FrameSize{overlay->w, overlay->h} == softwareSize(own);
}

void Overlay::write(const Target& target, const Source& frame) {
    const bool scaled = target.width != width || target.lines != lines();
    if (overlay->hw_overlay && !scaled) {
        Output::write(target, frame);  // the display converts it as video
    } else if (converting) {
        fullRange.write(target.planes, target.pitches, {target.width, target.lines}, frame.planes,
                        frame.params, deinterlaceMode(), currentDeinterlacer(), SampleRange::Video);
    } else if (postProcessing() && !scaled) {
        Output::write(target, frame);
        expandPlanes(target.planes, target.pitches, width, lines());
    } else {
        fullRange.write(target.planes, target.pitches, {target.width, target.lines}, frame.planes,
                        frame.params, deinterlaceMode(), currentDeinterlacer());
    }
}

bool Overlay::display(const SDL_Rect& rect) {
    if (!overlay) return false;
    waitForBeam();
    if (converting) return putUp(rect, *converting);
    SDL_Rect destination = rect;
    if (!platform::displaysLater()) return SDL_DisplayYUVOverlay(overlay.get(), &destination) == 0;
    // The flip shows what is queued at once, so that no free of the overlay finds it queued and a
    // picture need not wait for the main loop's next turn. Elsewhere it would paint the screen
    // surface, which is black, over the overlay.
    const std::lock_guard lock(platform::showingMutex());
    const bool shown = SDL_DisplayYUVOverlay(overlay.get(), &destination) == 0;
    SDL_Flip(screen);
    return shown;
}

bool Overlay::putUp(const SDL_Rect& rect, const PixelLayout& layout) {
    // Where SDL would have drawn it: the part of the rectangle on the surface.
    const int left = std::max<int>(rect.x, 0), top = std::max<int>(rect.y, 0);
    const int right = std::min(rect.x + rect.w, screen->w);
    const int bottom = std::min(rect.y + rect.h, screen->h);
    if (right <= left || bottom <= top) return true;
    if (SDL_MUSTLOCK(screen) && SDL_LockSurface(screen) != 0) return false;
    const auto locked = lock();
    if (locked) {
        convertToRgb(toRgb,
                     static_cast<std::uint8_t*>(screen->pixels) +
                         std::ptrdiff_t{top} * screen->pitch + left * kRgbPixelBytes,
                     screen->pitch, readOnly(locked->planes), locked->pitches, locked->width,
                     locked->lines, {left - rect.x, top - rect.y, right - left, bottom - top},
                     layout);
        unlock();
    }
    if (SDL_MUSTLOCK(screen)) SDL_UnlockSurface(screen);
    if (!locked) return false;
    SDL_Rect shown{static_cast<Sint16>(left), static_cast<Sint16>(top),
                   static_cast<Uint16>(right - left), static_cast<Uint16>(bottom - top)};
    SDL_UpdateRects(screen, 1, &shown);
    return true;
}

}  // namespace ombrix
