#pragma once

#include <SDL.h>

#include "pipeline/core/aligned_buffer.h"
#include "video/deinterlace/deinterlacer.h"
#include "video/output/picture_scaler.h"

namespace ombrix {

/// Whether a surface of the rectangle's size costs less to put up than one of the frame's, which
/// the display would then stretch. The conversion to the screen's colours costs by the sample.
bool scalingPays(FrameSize frame, const SDL_Rect& rect);

/// The surface for a frame shown in that rectangle, when scaling pays.
FrameSize scaledSize(const SDL_Rect& rect);

/// The samples' range that a surface wants: video range for a converter that knows it, the
/// whole byte for one that converts with no regard to it.
enum class SampleRange { Video, Full };

/// Writes deinterlaced frames in the range a surface wants, and scales them straight from the
/// picture when the surface has another size.
class FullRangeWriter {
public:
    /// `params` is the deinterlacer's, into a target of the frame's size.
    void write(const TargetPlanes& target, const Pitches& targetPitches, FrameSize targetSize,
               const SourcePlanes& source, const DeinterlaceParams& params, DeinterlaceMode mode,
               const Deinterlacer& deinterlacer, SampleRange range = SampleRange::Full);

private:
    /// The deinterlaced frame, for the deinterlacers that mix lines.
    SourcePlanes deinterlace(const SourcePlanes& source, DeinterlaceParams params, FrameSize size,
                             const Deinterlacer& deinterlacer);

    PictureScaler scaler;
    std::array<AlignedBuffer, 3> mixed;
    FrameSize mixedSize;
};

}  // namespace ombrix
