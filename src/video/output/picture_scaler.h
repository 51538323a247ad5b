#pragma once

extern "C" {
#include <libswscale/swscale.h>
}

#include <vector>

#include "pipeline/core/handle.h"
#include "video/deinterlace/deinterlacer.h"

namespace ombrix {

/// The size of a 4:2:0 frame, whose chroma planes have half its columns and lines.
struct FrameSize {
    int width = 0;
    int lines = 0;

    bool operator==(const FrameSize&) const = default;
};

/// Writes `count` samples of a line widened: each between the source sample `from` names and the
/// next, weighted by the next one's share in 1/128.
using WidenKernel = void(std::uint8_t* target, const std::uint8_t* source, const std::int32_t* from,
                         const std::int16_t* weights, std::size_t count);

WidenKernel widenLine_c;
WidenKernel widenLine_sse2;

/// The best for this processor.
WidenKernel* chooseWidenLine();

/// Whether a scale only widens the lines, which a kernel of ours does for a fraction of what the
/// library's general filter costs: it weighs four samples for each, and scales the lines too.
bool onlyWidens(FrameSize from, FrameSize to);

/// Scales 4:2:0 frames with a filter. Plane arrays are in plane order.
class PictureScaler {
public:
    /// False when the library cannot scale between the two sizes.
    bool scale(const TargetPlanes& target, const Pitches& targetPitches, FrameSize targetSize,
               const SourcePlanes& source, const Pitches& sourcePitches, FrameSize sourceSize);

private:
    bool prepare(FrameSize from, FrameSize to);
    void widen(const TargetPlanes& target, const Pitches& targetPitches, FrameSize targetSize,
               const SourcePlanes& source, const Pitches& sourcePitches, FrameSize sourceSize);

    /// For each column of a widened luma and chroma line, its samples and weight.
    struct Columns {
        std::vector<std::int32_t> from;
        std::vector<std::int16_t> weights;
    };
    std::array<Columns, 2> columns;  // luma, chroma
    FrameSize widenedFrom;           // the sizes that they are made for
    FrameSize widenedTo;
    WidenKernel* const widenLine = chooseWidenLine();

    Handle<SwsContext, sws_freeContext> context;
    FrameSize from;  // the sizes that the context is made for
    FrameSize to;
};

}  // namespace ombrix
