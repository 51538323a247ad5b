#pragma once

extern "C" {
#include <libswscale/swscale.h>
}

#include "pipeline/core/handle.h"
#include "video/deinterlace/deinterlacer.h"

namespace ombrix {

/// The size of a 4:2:0 frame, whose chroma planes have half its columns and lines.
struct FrameSize {
    int width = 0;
    int lines = 0;

    bool operator==(const FrameSize&) const = default;
};

/// Scales 4:2:0 frames with a filter. Plane arrays are in plane order.
class PictureScaler {
public:
    /// False when the library cannot scale between the two sizes.
    bool scale(const TargetPlanes& target, const Pitches& targetPitches, FrameSize targetSize,
               const SourcePlanes& source, const Pitches& sourcePitches, FrameSize sourceSize);

private:
    bool prepare(FrameSize from, FrameSize to);

    Handle<SwsContext, sws_freeContext> context;
    FrameSize from;  // the sizes that the context is made for
    FrameSize to;
};

}  // namespace ombrix
