#include "video/output/full_range_writer.h"

#include "video/output/full_range.h"
#include "video/output/output.h"

namespace ombrix {
namespace {

constexpr int kSmallest = 2;  // a chroma sample spans two columns and two lines

}  // namespace

bool scalingPays(FrameSize frame, const SDL_Rect& rect) {
    const FrameSize scaled = scaledSize(rect);
    if (scaled.width < kSmallest || scaled.lines < kSmallest) return false;
    // Scaling costs about what copying does, so only fewer samples to convert make it worth it.
    return std::int64_t{scaled.width} * scaled.lines < std::int64_t{frame.width} * frame.lines;
}

FrameSize scaledSize(const SDL_Rect& rect) {
    return {rect.w & ~1, rect.h & ~1};
}

void FullRangeWriter::write(const TargetPlanes& target, const Pitches& targetPitches,
                            FrameSize targetSize, const SourcePlanes& source,
                            const DeinterlaceParams& params, DeinterlaceMode mode,
                            const Deinterlacer& deinterlacer, SampleRange range) {
    const bool halves = deinterlacer.halvesHeight();
    const FrameSize frame{params.width, params.height >> halves & ~1};
    // Weave and discard pick lines, so the picture itself serves as what they would write.
    const bool picksLines = mode == DEINT_WEAVE || mode == DEINT_DISCARD;
    SourcePlanes planes = source;
    Pitches pitches = params.srcPitch;
    if (mode == DEINT_DISCARD) {
        // The first field is every other line of the picture.
        for (int& pitch : pitches) pitch *= 2;
    }
    const bool expands = range == SampleRange::Full;
    if (targetSize == frame) {
        if (!expands) return deinterlacer.deinterlace(target, source, params);
        if (!picksLines) {
            deinterlacer.deinterlace(target, source, params);
            planes = readOnly(target);
            pitches = targetPitches;
        }
        expandPlanes(target, targetPitches, planes, pitches, frame.width, frame.lines);
        return;
    }
    if (!picksLines) {
        planes = deinterlace(source, params, frame, deinterlacer);
        pitches = pitchesForLuma(frame.width);
    }
    if (scaler.scale(target, targetPitches, targetSize, planes, pitches, frame)) {
        // Cheaper here than in the library's own plain code.
        if (expands) expandPlanes(target, targetPitches, targetSize.width, targetSize.lines);
    } else {
        // Only a library without memory fails here; the picture stays black rather than wrong.
        paintBlack(target, targetPitches, targetSize.width, targetSize.lines);
    }
}

SourcePlanes FullRangeWriter::deinterlace(const SourcePlanes& source, DeinterlaceParams params,
                                          FrameSize size, const Deinterlacer& deinterlacer) {
    if (size != mixedSize) {
        mixedSize = {};
        forEachPlane(size, [&](int i, FrameSize plane) {
            mixed[i] = AlignedBuffer(std::size_t(plane.width) * plane.lines);
        });
        mixedSize = size;
    }
    params.dstPitch = pitchesForLuma(size.width);
    const TargetPlanes planes = {mixed[0].data(), mixed[1].data(), mixed[2].data()};
    deinterlacer.deinterlace(planes, source, params);
    return readOnly(planes);
}

}  // namespace ombrix
