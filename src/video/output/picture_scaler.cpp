#include "video/output/picture_scaler.h"

#include <SDL.h>
#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>

extern "C" {
#include <libavutil/opt.h>
}

namespace ombrix {
namespace {

// Each output sample is the average of the source samples that it covers, weighted by their
// distance, so that fine detail is smoothed rather than aliased as a nearest sample would.
constexpr int kFilter = SWS_BILINEAR;

constexpr int kWeightBits = 7;  // so that a difference of two samples times a weight fits 16 bits
constexpr int kWhole = 1 << kWeightBits;
constexpr int kSmallestWidened = 2;  // samples of a line: each output lies between two

/// Where each output sample of a line widened from `sourceWidth` to `targetWidth` lies: the centre
/// of each output sample maps to the source by the ratio of the widths, edges on edges.
void placeColumns(int sourceWidth, int targetWidth, std::vector<std::int32_t>& from,
                  std::vector<std::int16_t>& weights) {
    from.resize(targetWidth);
    weights.resize(targetWidth);
    const double step = double(sourceWidth) / targetWidth;
    for (int x = 0; x < targetWidth; ++x) {
        const double at = std::clamp((x + 0.5) * step - 0.5, 0.0, sourceWidth - 1.0);
        // The last sample is reached from the one before it, so that none past the line is read.
        const int left = std::min(int(at), sourceWidth - 2);
        const int weight = int(std::lround((at - left) * kWhole));
        from[x] = left;
        weights[x] = static_cast<std::int16_t>(weight);
    }
}

/// The library takes the luma plane first.
template <typename Plane>
std::array<Plane, 3> libraryOrder(const std::array<Plane, 3>& planes) {
    return {planes[kLumaPlane], planes[0], planes[1]};
}

}  // namespace

bool onlyWidens(FrameSize from, FrameSize to) {
    return to.lines == from.lines && to.width > from.width && from.width / 2 >= kSmallestWidened;
}

void widenLine_c(std::uint8_t* target, const std::uint8_t* source, const std::int32_t* from,
                 const std::int16_t* weights, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const int left = source[from[i]], right = source[from[i] + 1];
        target[i] = static_cast<std::uint8_t>(
            left + (((right - left) * weights[i] + kWhole / 2) >> kWeightBits));
    }
}

void widenLine_sse2(std::uint8_t* target, const std::uint8_t* source, const std::int32_t* from,
                    const std::int16_t* weights, std::size_t count) {
    constexpr std::size_t kBlock = 16;
    const __m128i lowBytes = _mm_set1_epi16(0xFF);
    const __m128i half = _mm_set1_epi16(kWhole / 2);
    // Both samples of each output come in one load of two bytes.
    const auto pair = [&](std::size_t i) {
        std::uint16_t both;
        std::memcpy(&both, source + from[i], sizeof both);
        return int{both};
    };
    const auto eight = [&](std::size_t i) {
        __m128i pairs = _mm_cvtsi32_si128(pair(i));
        pairs = _mm_insert_epi16(pairs, pair(i + 1), 1);
        pairs = _mm_insert_epi16(pairs, pair(i + 2), 2);
        pairs = _mm_insert_epi16(pairs, pair(i + 3), 3);
        pairs = _mm_insert_epi16(pairs, pair(i + 4), 4);
        pairs = _mm_insert_epi16(pairs, pair(i + 5), 5);
        pairs = _mm_insert_epi16(pairs, pair(i + 6), 6);
        pairs = _mm_insert_epi16(pairs, pair(i + 7), 7);
        const __m128i left = _mm_and_si128(pairs, lowBytes);
        const __m128i right = _mm_srli_epi16(pairs, 8);
        const __m128i weight = _mm_loadu_si128(reinterpret_cast<const __m128i*>(weights + i));
        const __m128i share = _mm_mullo_epi16(_mm_sub_epi16(right, left), weight);
        return _mm_add_epi16(left, _mm_srai_epi16(_mm_add_epi16(share, half), kWeightBits));
    };
    std::size_t i = 0;
    for (; i + kBlock <= count; i += kBlock) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(target + i),
                         _mm_packus_epi16(eight(i), eight(i + 8)));
    }
    widenLine_c(target + i, source, from + i, weights + i, count - i);
}

WidenKernel* chooseWidenLine() {
    return SDL_HasSSE2() ? widenLine_sse2 : widenLine_c;
}

void PictureScaler::widen(const TargetPlanes& target, const Pitches& targetPitches,
                          FrameSize targetSize, const SourcePlanes& source,
                          const Pitches& sourcePitches, FrameSize sourceSize) {
    if (sourceSize != widenedFrom || targetSize != widenedTo) {
        for (int shift = 0; shift < 2; ++shift) {
            placeColumns(sourceSize.width >> shift, targetSize.width >> shift, columns[shift].from,
                         columns[shift].weights);
        }
        widenedFrom = sourceSize;
        widenedTo = targetSize;
    }
    for (int i = 0; i <= kLumaPlane; ++i) {
        const int shift = i == kLumaPlane ? 0 : 1;
        const Columns& plane = columns[shift];
        for (int line = 0; line < sourceSize.lines >> shift; ++line) {
            widenLine(target[i] + std::ptrdiff_t{line} * targetPitches[i],
                      source[i] + std::ptrdiff_t{line} * sourcePitches[i], plane.from.data(),
                      plane.weights.data(), plane.from.size());
        }
    }
}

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
    if (onlyWidens(sourceSize, targetSize)) {
        widen(target, targetPitches, targetSize, source, sourcePitches, sourceSize);
        return true;
    }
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
