#pragma once

#include "pipeline/core/planes.h"

namespace ombrix {

/// Who turns an overlay's samples into the screen's pixels.
enum class Converter {
    Display,  // a hardware overlay's display, which takes video range
    Sdl,      // SDL's plain code, at the overlay's size, which takes the samples for full range
    Ours,     // `yuv_to_rgb`, at the rectangle's size, which takes video range
};

/// The range of a surface's samples: video range (luma 16 to 235, chroma 16 to 240), as the
/// pictures come, or full range, spread over the whole byte by `expandPlanes`.
enum class SampleRange { Video, Full };

/// How a frame reaches a surface of its own size or of another.
enum class Scaler {
    None,         // the surface has the frame's size
    OwnBilinear,  // `PictureScaler::scaleBilinear`
    Libswscale,   // `PictureScaler::scaleByLibrary`, where bilinear interpolation would pass
                  // samples by
};

/// What is known of an overlay when it is made.
struct OverlayFacts {
    bool hardware = false;           // SDL made it as a hardware overlay, at the frame's size
    bool knowsScreenPixels = false;  // the screen's pixels are ones that `yuv_to_rgb` writes
    bool postProcessing = false;     // the viewer asks for it now
    FrameSize frame;                 // as the deinterlacer writes it
    FrameSize rectangle;             // where it is shown; empty while that is not known
};

/// How an overlay is made and its frames written.
struct OverlayPlan {
    FrameSize surface;
    Converter converter = Converter::Display;
    SampleRange range = SampleRange::Video;
    Scaler scaler = Scaler::None;
    // Post-processing runs on the way in: the viewer asks for it, the frame is one that the
    // library can filter, and it works at the frame's size, so only on a surface of that size
    // that ours does not convert.
    bool postProcesses = false;

    bool operator==(const OverlayPlan&) const = default;
};

/// Whether an overlay made by one plan serves another: they differ at most in post-processing.
bool makesTheSameOverlay(const OverlayPlan& made, const OverlayPlan& now);

/// Whether libpostproc can filter a frame of that size, as the deinterlacer writes it.
bool postProcessable(FrameSize frame);

/// The one decision. A hardware overlay stays as it is. A software overlay is converted by ours
/// where we know the screen's pixels, made at the rectangle's size (even, as a chroma sample
/// spans two columns and two lines), and scaled to it on the way; where we do not, SDL converts
/// it, and it is made at the rectangle's size only when that has fewer samples to convert. While
/// the viewer asks for post-processing, the frame keeps its size and SDL converts it; it is then
/// post-processed where the library can filter it.
OverlayPlan planOverlay(const OverlayFacts& facts);

/// The scaler for a frame written into a surface: our bilinear kernels wherever no side shrinks
/// below half and each side has two chroma samples to interpolate between, as they cost a
/// fraction of the library's general filter.
Scaler scalerFor(FrameSize frame, FrameSize surface);

}  // namespace ombrix
