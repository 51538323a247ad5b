#include "video/output/overlay.h"

#include <mutex>
#include <thread>

#include "pipeline/core/log.h"
#include "platform/window.h"
#include "video/output/full_range.h"

namespace ombrix {
namespace {

/// SDL 1.2 as rebuilt on SDL 2 numbers its releases from 1.2.50. It only queues an overlay's
/// display for the thread that set the video mode, which shows it when it next looks at its
/// events; before 1.2.64, freeing an overlay waits for ever while a display of it is queued.
bool displaysLater() {
    static const bool rebuilt = [] {
        const SDL_version* linked = SDL_Linked_Version();
        return SDL_VERSIONNUM(linked->major, linked->minor, linked->patch) >=
               SDL_VERSIONNUM(1, 2, 50);
    }();
    return rebuilt;
}

/// Held there around a display and the flip that shows it, and around every look at the events.
std::mutex& showingMutex() {
    static std::mutex mutex;
    return mutex;
}

/// Against tearing: waits until the display's beam has passed the window, where it tells of one.
void waitForBeam() {
    SDL_Rect window;
    if (!platform::SDL_GetScanline() || !platform::SDL_GetWindowPosition(&window)) return;
    const int bottom = window.y + window.h;
    while (platform::SDL_GetScanline().value_or(bottom) < bottom) {
    }
}

}  // namespace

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
    if (!overlay->hw_overlay && wantsScaled()) {
        const FrameSize size = scaledSize(shownIn);
        overlay.reset(SDL_CreateYUVOverlay(size.width, size.lines, SDL_YV12_OVERLAY, screen));
        if (!overlay) return false;
    }
    logLine("Overlay: Created %s overlay, size %dx%d",
            overlay->hw_overlay ? "hardware" : "software", overlay->w, overlay->h);
    return true;
}

std::optional<Output::Target> Overlay::lock() {
    if (!overlay || SDL_LockYUVOverlay(overlay.get()) != 0) return std::nullopt;
    Uint8* const* planes = overlay->pixels;  // Y, V, U
    const Uint16* pitches = overlay->pitches;
    return Target{{planes[2], planes[1], planes[0]},
                  {pitches[2], pitches[1], pitches[0]},
                  overlay->w,
                  overlay->h};
}

bool Overlay::wantsScaled() const {
    return !postProcessing() && scalingPays({width, lines()}, shownIn);
}

bool Overlay::surfaceFits() const {
    return !overlay || overlay->hw_overlay ||
           (overlay->w != width || overlay->h != lines()) == wantsScaled();
}

void Overlay::write(const Target& target, const Source& frame) {
    const bool scaled = target.width != width || target.lines != lines();
    if (overlay->hw_overlay && !scaled) {
        Output::write(target, frame);  // the display converts it as video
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
    SDL_Rect destination = rect;
    if (!displaysLater()) return SDL_DisplayYUVOverlay(overlay.get(), &destination) == 0;
    // The flip shows what is queued at once, so that no free of the overlay finds it queued and a
    // picture need not wait for the main loop's next turn. Elsewhere it would paint the screen
    // surface, which is black, over the overlay.
    const std::lock_guard lock(showingMutex());
    const bool shown = SDL_DisplayYUVOverlay(overlay.get(), &destination) == 0;
    SDL_Flip(screen);
    return shown;
}

bool pollEvent(SDL_Event& event) {
    if (!displaysLater()) return SDL_PollEvent(&event);
    const std::lock_guard lock(showingMutex());
    return SDL_PollEvent(&event);
}

void pauseThread(Uint32 ms) {
    if (!displaysLater()) return SDL_Delay(ms);
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace ombrix
