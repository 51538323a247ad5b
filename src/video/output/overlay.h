#pragma once

#include "video/output/output.h"
#include "video/output/overlay_writer.h"
#include "video/output/yuv_to_rgb.h"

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
    void draw(const Target& target, const Source& frame) override;

    /// Whether the plan for what is known now makes the overlay that was made, which then
    /// follows it.
    bool surfaceFits() override;

    /// What is known now, of an overlay that SDL made in hardware or not.
    OverlayFacts factsNow(bool hardware) const;

    /// Converts the overlay into the screen surface at the rectangle and shows that part.
    bool putUp(const SDL_Rect& rect);

    Handle<SDL_Overlay, SDL_FreeYUVOverlay> overlay;
    OverlayPlan plan;          // that the overlay was made by, and what is known since
    PixelLayout screenPixels;  // where it says that ours converts
    OverlayWriter writer;
    RgbKernel* const toRgb = chooseYuvToRgb();
};

}  // namespace ombrix
