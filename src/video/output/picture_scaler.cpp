#include "video/output/picture_scaler.h"

extern "C" {
#include <libavutil/opt.h>
}

namespace ombrix {
namespace {

// Each output sample is the average of the source samples that it covers, weighted by their
// distance, so that fine detail is smoothed rather than aliased as a nearest sample would.
constexpr int kFilter = SWS_BILINEAR;

/// The library takes the luma plane first.
template <typename Plane>
std::array<Plane, 3> libraryOrder(const std::array<Plane, 3>& planes) {
    return {planes[kLumaPlane], planes[0], planes[1]};
}

}  // namespace

bool PictureScaler::prepare(FrameSize source, FrameSize target) {
    if (context && source == from && target == to) return true;
    context.reset(sws_alloc_context());
    from = source;
    to = target;
    if (!context) return false;
    const std::pair<const char*, int> settings[] = {
        {"srcw", source.width}, {"srch", source.lines}, {"src_format", AV_PIX_FMT_YUV420P},
        {"dstw", target.width}, {"dsth", target.lines}, {"dst_format", AV_PIX_FMT_YUV420P},
        {"sws_flags", kFilter},
    };
    for (const auto& [name, value] : settings) {
        if (av_opt_set_int(context.get(), name, value, 0) < 0) return context.reset(), false;
    }
    if (sws_init_context(context.get(), nullptr, nullptr) < 0) context.reset();
    return context != nullptr;
}

bool PictureScaler::scale(const TargetPlanes& target, const Pitches& targetPitches,
                          FrameSize targetSize, const SourcePlanes& source,
                          const Pitches& sourcePitches, FrameSize sourceSize) {
    if (!prepare(sourceSize, targetSize)) return false;
    const auto sourceOrder = libraryOrder(source);
    const auto targetOrder = libraryOrder(target);
    const auto sourceStrides = libraryOrder(sourcePitches);
    const auto targetStrides = libraryOrder(targetPitches);
    sws_scale(context.get(), sourceOrder.data(), sourceStrides.data(), 0, sourceSize.lines,
              targetOrder.data(), targetStrides.data());
    return true;
}

}  // namespace ombrix
