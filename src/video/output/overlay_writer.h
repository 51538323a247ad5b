#pragma once

#include "pipeline/core/aligned_buffer.h"
#include "video/deinterlace/deinterlacer.h"
#include "video/output/overlay_plan.h"
#include "video/output/picture_scaler.h"
#include "video/output/post_processor.h"

namespace ombrix {

/// Writes deinterlaced frames into an overlay as its plan says: post-processed, or scaled straight
/// from the picture to the surface's size, and in the sample range of whoever converts it.
class OverlayWriter {
public:
    /// The post-processor must outlive it.
    explicit OverlayWriter(PostProcessor& postProcessor) : postProcessor(postProcessor) {}

    /// `params` is the deinterlacer's, into a target of the frame's size.
    void write(const OverlayPlan& plan, const TargetPlanes& target, const Pitches& targetPitches,
               const SourcePlanes& source, const DeinterlaceParams& params,
               const Deinterlacer& deinterlacer);

private:
    /// The frame that the deinterlacer writes, to be read once more: the picture's own lines
    /// where it only picks them, else what it wrote into `deinterlaced`.
    SourceView deinterlace(const SourcePlanes& source, DeinterlaceParams params, FrameSize size,
                           const Deinterlacer& deinterlacer);

    PostProcessor& postProcessor;
    PictureScaler scaler;
    std::array<AlignedBuffer, kPlanes> deinterlaced;
    FrameSize deinterlacedSize;
};

}  // namespace ombrix
