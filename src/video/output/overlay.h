#pragma once

#include "video/output/full_range_writer.h"
#include "video/output/output.h"

namespace ombrix {

/// Shows frames through an SDL YUV overlay, which the display scales where it is able to.
class Overlay : public Output {
public:
    explicit Overlay(const OutputOptions& options);
    ~Overlay() override;

    bool display(const SDL_Rect& rect) override;
    void close() override { overlay.reset(); }

private:
    bool openSurface() override;
    std::optional<Target> lock() override;
    void unlock() override { SDL_UnlockYUVOverlay(overlay.get()); }
    void write(const Target& target, const Source& frame) override;
    bool surfaceFits() const override;

    /// A software overlay at the size of the rectangle pays for a picture larger than that.
    bool wantsScaled() const;

    Handle<SDL_Overlay, SDL_FreeYUVOverlay> overlay;
    FullRangeWriter fullRange;  // for a software overlay, which converts as if it were full range
};

// Where SDL only queues an overlay's display, the thread that set the video mode shows what is
// queued whenever it looks at its events. Should it look between a display and the flip that
// follows, the flip would find nothing queued and show the window's own surface, which is black.
// So that thread looks at its events only through these two.

/// SDL_PollEvent, never between an overlay's display and its flip.
bool pollEvent(SDL_Event& event);

/// SDL_Delay, which looks at the events there; in its place a pause that does not.
void pauseThread(Uint32 ms);

}  // namespace ombrix
