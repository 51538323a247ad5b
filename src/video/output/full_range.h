#pragma once

#include <cstddef>
#include <cstdint>

#include "pipeline/core/planes.h"

namespace ombrix {

/// The limited-to-full range expansion: spreads samples of video range (luma 16 to 235, chroma 16
/// to 240 around 128) over the whole byte, rounding to the nearest and clipping what lies outside,
/// for a converter that takes full range. Source and target may be the same line.
using RangeKernel = void(std::uint8_t* target, const std::uint8_t* source, std::size_t count);

RangeKernel expandLuma_c;
RangeKernel expandChroma_c;
RangeKernel expandLuma_sse2;
RangeKernel expandChroma_sse2;

struct RangeKernels {
    RangeKernel* luma;
    RangeKernel* chroma;
};

/// The best for this processor.
RangeKernels chooseRangeKernels();

/// Writes the planes of a frame of `width` by `lines` (plane order) expanded, with the kernels
/// chosen at the first call.
void expandPlanes(const TargetPlanes& target, const Pitches& targetPitches,
                  const SourcePlanes& source, const Pitches& sourcePitches, int width, int lines);

/// The same in place.
void expandPlanes(const TargetPlanes& planes, const Pitches& pitches, int width, int lines);

}  // namespace ombrix
