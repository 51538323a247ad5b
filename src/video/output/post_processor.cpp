#include "video/output/post_processor.h"

namespace ombrix {
namespace {

constexpr int kQuality = 1;
constexpr int kPictureType = 25;

// The library works on whole blocks of 8 x 8 samples and looks at their neighbours.
constexpr int kMinLumaSide = 32;
constexpr int kPitchAlignment = 64;
constexpr int kSpareLines = 32;

}  // namespace

PostProcessor::PostProcessor(const std::string& modeText)
    : ppMode(pp_get_mode_by_name_and_quality(modeText.c_str(), kQuality)) {}

bool PostProcessor::prepare(const DeinterlaceParams& params) {
    DeinterlaceParams wanted = params;
    const int pitch = roundUp(params.width, kPitchAlignment);
    wanted.dstPitch = {pitch / 2, pitch / 2, pitch};
    if (ppContext && wanted == ppParams) return true;

    ppParams = wanted;
    for (int i = 0; i <= kLumaPlane; ++i) {
        const int lines = params.height / (i == kLumaPlane ? 1 : 2) + kSpareLines;
        const std::size_t bytes = static_cast<std::size_t>(lines) * wanted.dstPitch[i];
        deinterlaced[i] = AlignedBuffer(bytes, 128);
        filtered[i] = AlignedBuffer(bytes, 128);
    }
    ppContext.reset(pp_get_context(params.width, params.height, PP_FORMAT_420 | PP_CPU_CAPS_AUTO));
    return ppContext != nullptr;
}

bool PostProcessor::write(const Deinterlacer& deinterlacer, const TargetPlanes& target,
                          const SourcePlanes& source, const DeinterlaceParams& params) {
    const int lines = params.height / (deinterlacer.halvesHeight() ? 2 : 1);
    if (!ppMode || std::min(params.width, lines) < kMinLumaSide || !prepare(params)) return false;

    const auto& in = deinterlaced;
    const auto& out = filtered;
    deinterlacer.deinterlace({in[0].data(), in[1].data(), in[2].data()}, source, ppParams);

    const Pitches& pitch = ppParams.dstPitch;
    const std::uint8_t* from[] = {in[kLumaPlane].data(), in[0].data(), in[1].data()};
    std::uint8_t* to[] = {out[kLumaPlane].data(), out[0].data(), out[1].data()};
    const int strides[] = {pitch[kLumaPlane], pitch[0], pitch[1]};
    pp_postprocess(from, strides, to, strides, params.width, lines, nullptr, 0, ppMode.get(),
                   ppContext.get(), kPictureType);

    weave->deinterlace(target, {out[0].data(), out[1].data(), out[2].data()},
                       {pitch, params.dstPitch, lines, params.width});
    return true;
}

}  // namespace ombrix
