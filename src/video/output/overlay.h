#pragma once

#include "video/output/full_range_writer.h"
#include "video/output/output.h"
#include "video/output/yuv_to_rgb.h"

namespace ombrix {

/// Whether a software overlay is converted to the screen's pixels by the output itself, at the
/// size of its rectangle, rather than by SDL, which converts it plainly at its own size and
/// stretches that into the rectangle: where the output knows the screen's pixels, the rectangle
/// holds a surface, and post-processing, which works at the picture's size, is off.
bool convertsOverlayItself(bool knowsScreenPixels, bool postProcessing, const SDL_Rect& rect);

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

    /// Whether the next software overlay is converted here, and its size.
    bool wantsOwnConversion() const;
    FrameSize softwareSize(bool ownConversion) const;

    /// Converts the overlay into the screen surface at the rectangle and shows that part.
    bool putUp(const SDL_Rect& rect, const PixelLayout& layout);

    Handle<SDL_Overlay, SDL_FreeYUVOverlay> overlay;
    // For a software overlay: in full range where SDL converts it, which takes it for that.
    FullRangeWriter fullRange;
    // The screen's pixels, where the software overlay made at the last open is converted here.
    std::optional<PixelLayout> converting;
    RgbKernel* const toRgb = chooseYuvToRgb();
};

}  // namespace ombrix
