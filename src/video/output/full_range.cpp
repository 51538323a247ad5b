#include "video/output/full_range.h"

#include <SDL.h>
#include <emmintrin.h>

#include <algorithm>

#include "video/output/sample_arithmetic.h"

namespace ombrix {
namespace {

// Both multiply a sample moved up by some bits, plus a bias for the rounding, by the gain, and keep
// the upper 16 bits of the product. Luma, 255/219: moved up by 8, gain 298/256, bias 128 (the
// half it gives is a little more, which the gain's shortfall makes up). Chroma, 255/224 around
// 128: moved up by 7 for one more bit of gain, 583/512, bias 56 (0.498).
constexpr int kLumaGain = 298;
constexpr int kLumaBias = 128;
constexpr int kChromaGain = 583;
constexpr int kChromaBias = 56;
constexpr int kLumaBlack = 16;

constexpr int kBlock = 16;

}  // namespace

void expandLuma_c(std::uint8_t* target, const std::uint8_t* source, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const int above = std::max(source[i] - kLumaBlack, 0);
        target[i] = clipToByte(upperHalf(((above << 8) + kLumaBias) * kLumaGain));
    }
}

void expandChroma_c(std::uint8_t* target, const std::uint8_t* source, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const int offset = source[i] - kChromaZero;
        target[i] = clipToByte(upperHalf((offset * 128 + kChromaBias) * kChromaGain) + kChromaZero);
    }
}

void expandLuma_sse2(std::uint8_t* target, const std::uint8_t* source, std::size_t count) {
    const __m128i black = _mm_set1_epi8(kLumaBlack);
    const __m128i bias = _mm_set1_epi16(kLumaBias);
    const __m128i gain = _mm_set1_epi16(kLumaGain);
    const __m128i zero = _mm_setzero_si128();
    std::size_t i = 0;
    for (; i + kBlock <= count; i += kBlock) {
        const __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i));
        const __m128i above = _mm_subs_epu8(in, black);
        // Unsigned: a luma of 255 moved up and rounded still fits 16 bits.
        const __m128i low =
            _mm_mulhi_epu16(_mm_add_epi16(_mm_unpacklo_epi8(zero, above), bias), gain);
        const __m128i high =
            _mm_mulhi_epu16(_mm_add_epi16(_mm_unpackhi_epi8(zero, above), bias), gain);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(target + i), _mm_packus_epi16(low, high));
    }
    expandLuma_c(target + i, source + i, count - i);
}

void expandChroma_sse2(std::uint8_t* target, const std::uint8_t* source, std::size_t count) {
    const __m128i flip = _mm_set1_epi8(static_cast<char>(0x80));
    const __m128i bias = _mm_set1_epi16(kChromaBias);
    const __m128i gain = _mm_set1_epi16(kChromaGain);
    const __m128i centre = _mm_set1_epi16(kChromaZero);
    const __m128i zero = _mm_setzero_si128();
    std::size_t i = 0;
    for (; i + kBlock <= count; i += kBlock) {
        const __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i));
        // The sample less 128 as a signed byte, in the upper half of a 16-bit lane, then down
        // by one bit.
        const __m128i offset = _mm_xor_si128(in, flip);
        const auto expand = [&](__m128i moved) {
            const __m128i biased = _mm_add_epi16(_mm_srai_epi16(moved, 1), bias);
            return _mm_add_epi16(_mm_mulhi_epi16(biased, gain), centre);
        };
        const __m128i low = expand(_mm_unpacklo_epi8(zero, offset));
        const __m128i high = expand(_mm_unpackhi_epi8(zero, offset));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(target + i), _mm_packus_epi16(low, high));
    }
    expandChroma_c(target + i, source + i, count - i);
}

RangeKernels chooseRangeKernels() {
    if (SDL_HasSSE2()) return {expandLuma_sse2, expandChroma_sse2};
    return {expandLuma_c, expandChroma_c};
}

void expandPlanes(const TargetPlanes& target, const Pitches& targetPitches,
                  const SourcePlanes& source, const Pitches& sourcePitches, int width, int lines) {
    // Here rather than in each caller, which would only hand them on.
    static const RangeKernels chosen = chooseRangeKernels();
    forEachPlane({width, lines}, [&](int i, FrameSize size) {
        RangeKernel* const kernel = i == kLumaPlane ? chosen.luma : chosen.chroma;
        for (int line = 0; line < size.lines; ++line) {
            kernel(target[i] + std::ptrdiff_t{line} * targetPitches[i],
                   source[i] + std::ptrdiff_t{line} * sourcePitches[i],
                   static_cast<std::size_t>(size.width));
        }
    });
}

void expandPlanes(const TargetPlanes& planes, const Pitches& pitches, int width, int lines) {
    expandPlanes(planes, pitches, readOnly(planes), pitches, width, lines);
}

}  // namespace ombrix
