#include "video/output/overlay_plan.h"

#include <cstdint>

namespace ombrix {
namespace {

constexpr int kSmallestSide = 2;  // a chroma sample spans two columns and two lines

std::int64_t samplesOf(FrameSize size) {
    return std::int64_t{size.width} * size.lines;
}

/// Each output sample lies between two source samples: a side shrunk below half would pass some
/// by, which only a filter over more than two sees.
bool interpolates(int from, int to) {
    return from / 2 >= kSmallestSide && std::int64_t{to} * 2 >= from;
}

}  // namespace

Scaler scalerFor(FrameSize frame, FrameSize surface) {
    if (frame == surface) return Scaler::None;
    return interpolates(frame.width, surface.width) && interpolates(frame.lines, surface.lines)
               ? Scaler::OwnBilinear
               : Scaler::Libswscale;
}

OverlayPlan planOverlay(const OverlayFacts& facts) {
    if (facts.hardware) return {.surface = facts.frame, .converter = Converter::Display};
    const FrameSize rectangle{facts.rectangle.width & ~1, facts.rectangle.lines & ~1};
    const bool holdsOne = rectangle.width >= kSmallestSide && rectangle.lines >= kSmallestSide;
    const bool ours = holdsOne && !facts.postProcessing && facts.knowsScreenPixels;
    // Scaling costs about what copying does, so for SDL only fewer samples to convert pay for it.
    const bool smallerForSdl =
        holdsOne && !facts.postProcessing && samplesOf(rectangle) < samplesOf(facts.frame);
    const FrameSize surface = ours || smallerForSdl ? rectangle : facts.frame;
    return {.surface = surface,
            .converter = ours ? Converter::Ours : Converter::Sdl,
            .range = ours ? SampleRange::Video : SampleRange::Full,
            .scaler = scalerFor(facts.frame, surface),
            .allowsPostProcessing = !ours && surface == facts.frame};
}

}  // namespace ombrix
