#pragma once

extern "C" {
#include <libswscale/swscale.h>
}

#include <vector>

#include "pipeline/core/aligned_buffer.h"
#include "pipeline/core/handle.h"
#include "pipeline/core/planes.h"

namespace ombrix {

/// Writes `count` samples of a line scaled: each between the source sample `from` names and the
/// next, weighted by the next one's share in 1/128 (Q7 fixed point).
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

/// Scales 4:2:0 frames in one of two ways. Plane arrays are in plane order.
class PictureScaler {
public:
    /// Bilinear interpolation by kernels of ours, as the OpenGL output's textures sample: each
    /// output sample lies between the two nearest source samples of each side. It passes samples
    /// by where a side shrinks below half, and each side needs two chroma samples.
    void scaleBilinear(const TargetPlanes& target, const Pitches& targetPitches,
                       FrameSize targetSize, const SourcePlanes& source,
                       const Pitches& sourcePitches, FrameSize sourceSize);

    /// By libswscale's filter, which weighs every source sample that an output sample covers.
    /// False when the library cannot scale between the two sizes.
    bool scaleByLibrary(const TargetPlanes& target, const Pitches& targetPitches,
                        FrameSize targetSize, const SourcePlanes& source,
                        const Pitches& sourcePitches, FrameSize sourceSize);

private:
    bool prepare(FrameSize from, FrameSize to);

    /// For each sample of a scaled side, the first of the two it lies between and its weight.
    struct Places {
        std::vector<std::int32_t> from;
        std::vector<std::int16_t> weights;
    };
    std::array<Places, 2> columns;  // luma, chroma
    std::array<Places, 2> rows;
    FrameSize placedFrom;  // the sizes that they are made for
    FrameSize placedTo;
    std::vector<std::uint8_t> betweenLines;  // between two source lines, before it is resampled
    ResampleKernel* const resampleLine = chooseResampleLine();
    MixKernel* const mixLines = chooseMixLines();

    Handle<SwsContext, sws_freeContext> context;
    FrameSize from;  // the sizes that the context is made for
    FrameSize to;
    // The library writes a line in blocks, past the end of a narrow one: it scales into planes
    // with room for that, of which the picture is then copied.
    std::array<AlignedBuffer, kPlanes> roomy;
    Pitches roomyPitches{};
};

}  // namespace ombrix
