#include "video/output/overlay_plan.h"

#include <algorithm>
#include <cstdint>

namespace ombrix {
namespace {

constexpr int kSmallestSide = 2;  // a chroma sample spans two columns and two lines

// libpostproc works on whole blocks of 8 x 8 samples and looks at their neighbours.
constexpr int kSmallestPostProcessedSide = 32;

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

bool postProcessable(FrameSize frame) {
    return std::min(frame.width, frame.lines) >= kSmallestPostProcessedSide;
}

bool makesTheSameOverlay(const OverlayPlan& made, const OverlayPlan& now) {
    OverlayPlan alike = made;
    alike.postProcesses = now.postProcesses;
    return alike == now;
}

OverlayPlan planOverlay(const OverlayFacts& facts) {
    const bool postProcesses = facts.postProcessing && postProcessable(facts.frame);
    if (facts.hardware) {
        return {.surface = facts.frame,
                .converter = Converter::Display,
                .postProcesses = postProcesses};
    }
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
            .postProcesses = postProcesses && !ours && surface == facts.frame};
}

}  // namespace ombrix
