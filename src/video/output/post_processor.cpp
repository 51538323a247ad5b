/*
 * Runs a frame through three stages: the given deinterlacer writes into one set of scratch planes,
 * libpostproc filters those into a second set, and a weave copies the result to the target. Planes
 * and context are kept until the frame's parameters change.
 */
#include "video/output/post_processor.h"

namespace ombrix {
namespace {

constexpr int kQuality = 1;
constexpr int kPictureType = 25;

constexpr int kPitchAlignment = 64;
constexpr int kSpareLines = 32;

}  // namespace

PostProcessor::PostProcessor(const std::string& modeText)
    : ppMode(pp_get_mode_by_name_and_quality(modeText.c_str(), kQuality)) {}

bool PostProcessor::prepare(const DeinterlaceParams& params) {
    DeinterlaceParams wanted = params;
    const int pitch = roundUp(params.width, kPitchAlignment);
    // The caller's target pitch is replaced by that of the scratch planes: a width of 720 gives a
    // luma pitch of 768.
    wanted.dstPitch = pitchesForLuma(pitch);
    if (ppContext && wanted == ppParams) return true;

    ppParams = wanted;
    // Sized for the full height, even if the deinterlacer halves it.
    forEachPlane({params.width, params.height}, [&](int i, FrameSize plane) {
        const std::size_t bytes =
            static_cast<std::size_t>(plane.lines + kSpareLines) * wanted.dstPitch[i];
        deinterlaced[i] = AlignedBuffer(bytes, 128);
        filtered[i] = AlignedBuffer(bytes, 128);
    });
    ppContext.reset(pp_get_context(params.width, params.height, PP_FORMAT_420 | PP_CPU_CAPS_AUTO));
    return ppContext != nullptr;
}

bool PostProcessor::write(const Deinterlacer& deinterlacer, const TargetPlanes& target,
                          const SourcePlanes& source, const DeinterlaceParams& params) {
    const int lines = params.height / (deinterlacer.halvesHeight() ? 2 : 1);
    // Tested before anything is written, so the caller can still produce the frame another way.
    if (!ppMode || !prepare(params)) return false;

    const TargetPlanes in = planesOf(deinterlaced);
    const TargetPlanes out = planesOf(filtered);
    deinterlacer.deinterlace(in, source, ppParams);

    const Pitches& pitch = ppParams.dstPitch;
    auto from = toYuvOrder(readOnly(in));
    auto to = toYuvOrder(out);
    const auto strides = toYuvOrder(pitch);
    pp_postprocess(from.data(), strides.data(), to.data(), strides.data(), params.width, lines,
                   nullptr, 0, ppMode.get(), ppContext.get(), kPictureType);

    // Only this step uses the caller's own target pitch.
    weave->deinterlace(target, readOnly(out), {pitch, params.dstPitch, lines, params.width});
    return true;
}

}  // namespace ombrix
