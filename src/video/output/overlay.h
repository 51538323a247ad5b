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

}  // namespace ombrix
