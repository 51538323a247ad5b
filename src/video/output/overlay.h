#pragma once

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

    Handle<SDL_Overlay, SDL_FreeYUVOverlay> overlay;
};

}  // namespace ombrix
