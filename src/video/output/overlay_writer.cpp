#include "video/output/overlay_writer.h"

#include "video/output/full_range.h"
#include "video/output/output.h"

namespace ombrix {

void OverlayWriter::write(const OverlayPlan& plan, const TargetPlanes& target,
                          const Pitches& targetPitches, const SourcePlanes& source,
                          const DeinterlaceParams& params, const Deinterlacer& deinterlacer) {
    const bool expands = plan.range == SampleRange::Full;
    const FrameSize& surface = plan.surface;
    // Where the library refuses the mode, the frame is written as if unfiltered.
    if (plan.postProcesses && postProcessor.write(deinterlacer, target, source, params)) {
        if (expands) expandPlanes(target, targetPitches, surface.width, surface.lines);
        return;
    }
    if (plan.scaler == Scaler::None) {
        if (!expands) return deinterlacer.deinterlace(target, source, params);
        // Expanded on the way where the lines are only picked, else in place.
        auto frame = deinterlacer.pickedLines(source, params);
        if (!frame) {
            deinterlacer.deinterlace(target, source, params);
            frame = SourceView{readOnly(target), targetPitches};
        }
        return expandPlanes(target, targetPitches, frame->planes, frame->pitches, surface.width,
                            surface.lines);
    }
    const FrameSize size{params.width, params.height >> deinterlacer.halvesHeight() & ~1};
    const SourceView frame = deinterlace(source, params, size, deinterlacer);
    bool scaled = true;
    if (plan.scaler == Scaler::OwnBilinear) {
        scaler.scaleBilinear(target, targetPitches, surface, frame.planes, frame.pitches, size);
    } else {
        scaled = scaler.scaleByLibrary(target, targetPitches, surface, frame.planes, frame.pitches,
                                       size);
    }
    if (!scaled) {
        // Only a library without memory fails here; the picture stays black rather than wrong.
        return paintBlack(target, targetPitches, surface.width, surface.lines);
    }
    // Cheaper here, on the scaled samples, than in the library's own plain code.
    if (expands) expandPlanes(target, targetPitches, surface.width, surface.lines);
}

SourceView OverlayWriter::deinterlace(const SourcePlanes& source, DeinterlaceParams params,
                                      FrameSize size, const Deinterlacer& deinterlacer) {
    if (auto picked = deinterlacer.pickedLines(source, params)) return *picked;
    if (size != deinterlacedSize) {
        deinterlacedSize = {};
        forEachPlane(size, [&](int i, FrameSize plane) {
            deinterlaced[i] = AlignedBuffer(std::size_t(plane.width) * plane.lines);
        });
        deinterlacedSize = size;
    }
    params.dstPitch = pitchesForLuma(size.width);
    const TargetPlanes planes = planesOf(deinterlaced);
    deinterlacer.deinterlace(planes, source, params);
    return {readOnly(planes), params.dstPitch};
}

}  // namespace ombrix
