#include "video/output/overlay.h"

#include <algorithm>
#include <mutex>

#include "pipeline/core/log.h"
#include "platform/event_poll.h"
#include "platform/window.h"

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

Overlay::Overlay(const OutputOptions& options) : Output(options), writer(postProcessor) {
    logLine("Overlay: Created Overlay object");
}

Overlay::~Overlay() {
    logLine("Overlay: Destroyed Overlay object");
}

bool Overlay::openSurface() {
    const FrameSize frame{width, lines()};
    overlay.reset(SDL_CreateYUVOverlay(frame.width, frame.lines, SDL_YV12_OVERLAY, screen));
    if (!overlay) return false;
    // Whether the display converts it as video is known only once one is made.
    plan = planOverlay(factsNow(overlay->hw_overlay));
    if (plan.surface != frame) {
        overlay.reset(
            SDL_CreateYUVOverlay(plan.surface.width, plan.surface.lines, SDL_YV12_OVERLAY, screen));
        if (!overlay) return false;
    }
    if (plan.converter == Converter::Ours) screenPixels = *pixelLayoutOf(*screen->format);
    logLine("Overlay: Created %s overlay, size %dx%d",
            overlay->hw_overlay ? "hardware" : "software", overlay->w, overlay->h);
    return true;
}

std::optional<Output::Target> Overlay::lock() {
    if (!overlay || SDL_LockYUVOverlay(overlay.get()) != 0) return std::nullopt;
    return Target{fromYvuOrder<TargetPlanes>(overlay->pixels),
                  fromYvuOrder<Pitches>(overlay->pitches), overlay->w, overlay->h};
}

OverlayFacts Overlay::factsNow(bool hardware) const {
    return {.hardware = hardware,
            .knowsScreenPixels = screen && pixelLayoutOf(*screen->format),
            .postProcessing = postProcessing(),
            .frame = {width, lines()},
            .rectangle = {shownIn.w, shownIn.h}};
}

bool Overlay::surfaceFits() {
    if (!overlay) return true;
    const OverlayPlan now = planOverlay(factsNow(plan.converter == Converter::Display));
    if (!makesTheSameOverlay(plan, now)) return false;
    plan = now;
    return true;
}

void Overlay::draw(const Target& target, const Source& frame) {
    writer.write(plan, target.planes, target.pitches, frame.planes, frame.params,
                 currentDeinterlacer());
}

bool Overlay::display(const SDL_Rect& rect) {
    if (!overlay) return false;
    waitForBeam();
    if (plan.converter == Converter::Ours) return putUp(rect);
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

bool Overlay::putUp(const SDL_Rect& rect) {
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
                     screenPixels);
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
