#pragma once

extern "C" {
#include <libswscale/swscale.h>
}

#include <vector>

#include "pipeline/core/aligned_buffer.h"
#include "pipeline/core/handle.h"
#include "video/deinterlace/planes.h"

namespace ombrix {

/// Writes `count` samples of a line scaled: each between the source sample `from` names and the
/// next, weighted by the next one's share in 1/128.
using ResampleKernel = void(std::uint8_t* target, const std::uint8_t* source,
                            const std::int32_t* from, const std::int16_t* weights,
                            std::size_t count);

ResampleKernel resampleLine_c;
ResampleKernel resampleLine_sse2;

/// Writes `count` samples between two lines, the lower one's share being `weight` in 1/128.
using MixKernel = void(std::uint8_t* target, const std::uint8_t* top, const std::uint8_t* bottom,
                       int weight, std::size_t count);

MixKernel mixLines_c;
MixKernel mixLines_sse2;

/// The best for this processor.
ResampleKernel* chooseResampleLine();
MixKernel* chooseMixLines();

/// Whether a scale is one that kernels of ours do by sampling between the two nearest neighbours
/// on each side, as the OpenGL output's textures do, for a fraction of what the library's general
/// filter costs: where no side shrinks below half and each has two chroma samples to sample
/// between.
bool samplesBetweenNeighbours(FrameSize from, FrameSize to);

/// Scales 4:2:0 frames with a filter. Plane arrays are in plane order.
class PictureScaler {
public:
    /// False when the library cannot scale between the two sizes.
    bool scale(const TargetPlanes& target, const Pitches& targetPitches, FrameSize targetSize,
               const SourcePlanes& source, const Pitches& sourcePitches, FrameSize sourceSize);

private:
    bool prepare(FrameSize from, FrameSize to);
    void resample(const TargetPlanes& target, const Pitches& targetPitches, FrameSize targetSize,
                  const SourcePlanes& source, const Pitches& sourcePitches, FrameSize sourceSize);

    /// For each sample of a scaled side, the first of the two it lies between and its weight.
    struct Places {
        std::vector<std::int32_t> from;
        std::vector<std::int16_t> weights;
    };
    std::array<Places, 2> columns;  // luma, chroma
    std::array<Places, 2> rows;
    FrameSize placedFrom;  // the sizes that they are made for
    FrameSize placedTo;
    std::vector<std::uint8_t> mixed;  // a line between two source lines, before it is resampled
    ResampleKernel* const resampleLine = chooseResampleLine();
    MixKernel* const mixLines = chooseMixLines();

    Handle<SwsContext, sws_freeContext> context;
    FrameSize from;  // the sizes that the context is made for
    FrameSize to;
    // The library writes a line in blocks, past the end of a narrow one: it scales into planes
    // with room for that, of which the picture is then copied.
    std::array<AlignedBuffer, 3> roomy;
    Pitches roomyPitches{};
};

}  // namespace ombrix
