/*
 * Scales planar 4:2:0 pictures to a new size, by bilinear kernels or through libswscale. The
 * bilinear path works out once per pair of sizes where output columns and rows fall in the source,
 * then mixes two source lines for an output line and resamples the result across. The library path
 * scales into planes with room to spare and copies the visible samples out. Both keep their
 * tables, context and scratch memory in the scaler between calls, so calls on one scaler must not
 * overlap. The vector kernels leave the samples after the last whole block to the plain ones, and
 * both give the same bytes.
 */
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
constexpr std::size_t kBlock = 16;  // samples that the vector kernels take at once
// More than the library writes past a line's end, and its planes' alignment.
constexpr int kLibraryRoomBytes = 64;

/// Where each output sample of a side scaled from `sourceWidth` to `targetWidth` samples lies:
/// the centre of each output sample maps to the source by the ratio of the sides, edges on edges.
void placeSamples(int sourceWidth, int targetWidth, std::vector<std::int32_t>& from,
                  std::vector<std::int16_t>& weights) {
    from.resize(targetWidth);
    weights.resize(targetWidth);
    // Scaling 4 samples to 8 gives a step of 0.5: output 1 has its centre at 1.5 * 0.5 - 0.5 =
    // 0.25, so it starts from sample 0 with weight 32.
    const double step = double(sourceWidth) / targetWidth;
    for (int x = 0; x < targetWidth; ++x) {
        // The outermost centres can fall outside the source when enlarging: in the 4 to 8 case
        // output 0 lands at -0.25 and output 7 at 3.25, which are held to 0 and 3.
        const double at = std::clamp((x + 0.5) * step - 0.5, 0.0, sourceWidth - 1.0);
        // The last sample is reached from the one before it, so that none past the side is read.
        const int left = std::min(int(at), sourceWidth - 2);
        // The weight runs from 0 to 128 inclusive. It is 128 at the far edge, where position 3 of
        // 4 is stored as sample 2 plus a whole step. A side of one source sample would give a
        // start of -1, so callers must bring at least two.
        const int weight = int(std::lround((at - left) * kWhole));
        from[x] = left;
        weights[x] = static_cast<std::int16_t>(weight);
    }
}

/// The sample `weight` in 1/128 of the way from `first` to `second`, rounded to the nearest.
std::uint8_t between(int first, int second, int weight) {
    // The shift rounds down for negative differences too, so halves go up in either direction:
    // from 10 to 13 at weight 64 gives 10 + (256 >> 7) = 12, and from 13 to 10 gives 13 + (-128 >>
    // 7) = 12. Weights 0 and 128 return the first and second sample exactly.
    return static_cast<std::uint8_t>(first +
                                     (((second - first) * weight + kWhole / 2) >> kWeightBits));
}

/// The same for eight samples of 16 bits, with the same rounding.
__m128i between(__m128i first, __m128i second, __m128i weight) {
    // The low half of the product is the whole product: at most 255 * 128 = 32640 either way, and
    // adding the 64 for rounding still stays below 32767.
    const __m128i share = _mm_mullo_epi16(_mm_sub_epi16(second, first), weight);
    return _mm_add_epi16(
        first, _mm_srai_epi16(_mm_add_epi16(share, _mm_set1_epi16(kWhole / 2)), kWeightBits));
}

}  // namespace

void resampleLine_c(std::uint8_t* target, const std::uint8_t* source, const std::int32_t* from,
                    const std::int16_t* weights, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        // Reads one sample past the named one even at weight 0, so an entry of `from` may be at
        // most the source width less 2.
        target[i] = between(source[from[i]], source[from[i] + 1], weights[i]);
    }
}

void resampleLine_sse2(std::uint8_t* target, const std::uint8_t* source, const std::int32_t* from,
                       const std::int16_t* weights, std::size_t count) {
    const __m128i lowBytes = _mm_set1_epi16(0xFF);
    // Both samples of each output come in one load of two bytes.
    const auto pair = [&](std::size_t i) {
        std::uint16_t both;
        // Copied bytewise because the address may be odd. On the little-endian processors with
        // SSE2 the first sample ends up in the low byte and its neighbour in the high one.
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
        const __m128i weight = _mm_loadu_si128(reinterpret_cast<const __m128i*>(weights + i));
        // The mask keeps the first sample of each pair and the shift keeps the second, both
        // widened to 16 bits without an unpack.
        return between(_mm_and_si128(pairs, lowBytes), _mm_srli_epi16(pairs, 8), weight);
    };
    std::size_t i = 0;
    for (; i + kBlock <= count; i += kBlock) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(target + i),
                         _mm_packus_epi16(eight(i), eight(i + 8)));
    }
    // `source` is not advanced, since the entries of `from` count from the start of the line; only
    // the arrays with one entry per output sample move on.
    resampleLine_c(target + i, source, from + i, weights + i, count - i);
}

void mixLines_c(std::uint8_t* target, const std::uint8_t* top, const std::uint8_t* bottom,
                int weight, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) target[i] = between(top[i], bottom[i], weight);
}

void mixLines_sse2(std::uint8_t* target, const std::uint8_t* top, const std::uint8_t* bottom,
                   int weight, std::size_t count) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i weights = _mm_set1_epi16(static_cast<short>(weight));
    std::size_t i = 0;
    for (; i + kBlock <= count; i += kBlock) {
        // Loads and stores are unaligned, as plane lines and the scratch line may start at any
        // address.
        const __m128i upper = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + i));
        const __m128i lower = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + i));
        const __m128i low =
            between(_mm_unpacklo_epi8(upper, zero), _mm_unpacklo_epi8(lower, zero), weights);
        const __m128i high =
            between(_mm_unpackhi_epi8(upper, zero), _mm_unpackhi_epi8(lower, zero), weights);
        // The results already lie between two bytes, so the saturating pack only narrows them.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(target + i), _mm_packus_epi16(low, high));
    }
    // Here both lines advance with the target, since sample i of the output comes from sample i of
    // each.
    mixLines_c(target + i, top + i, bottom + i, weight, count - i);
}

ResampleKernel* chooseResampleLine() {
    return SDL_HasSSE2() ? resampleLine_sse2 : resampleLine_c;
}

MixKernel* chooseMixLines() {
    return SDL_HasSSE2() ? mixLines_sse2 : mixLines_c;
}

void PictureScaler::scaleBilinear(const TargetPlanes& target, const Pitches& targetPitches,
                                  FrameSize targetSize, const SourcePlanes& source,
                                  const Pitches& sourcePitches, FrameSize sourceSize) {
    // Frames of unchanged sizes reuse the tables. Entry 0 serves luma and entry 1 the chroma
    // planes, whose sides are half as long.
    if (sourceSize != placedFrom || targetSize != placedTo) {
        for (int shift = 0; shift < 2; ++shift) {
            placeSamples(sourceSize.width >> shift, targetSize.width >> shift, columns[shift].from,
                         columns[shift].weights);
            placeSamples(sourceSize.lines >> shift, targetSize.lines >> shift, rows[shift].from,
                         rows[shift].weights);
        }
        // Sized for a luma line, which is also enough for the shorter chroma lines.
        betweenLines.resize(sourceSize.width);
        placedFrom = sourceSize;
        placedTo = targetSize;
    }
    const bool widthChanges = sourceSize.width != targetSize.width;
    forEachPlane(sourceSize, [&](int i, FrameSize sourcePlane) {
        const Places& across = columns[chromaShift(i)];
        const Places& down = rows[chromaShift(i)];
        const auto width = std::size_t(sourcePlane.width);
        for (std::size_t line = 0; line < down.from.size(); ++line) {
            std::uint8_t* out = target[i] + std::ptrdiff_t(line) * targetPitches[i];
            const std::uint8_t* upper =
                source[i] + std::ptrdiff_t{down.from[line]} * sourcePitches[i];
            // The row table stops at the last line but one, so the lower line is still inside the
            // plane.
            const std::uint8_t* lower = upper + sourcePitches[i];
            const int weight = down.weights[line];
            // A line that lies on a source line is taken as it is.
            const std::uint8_t* chosen = weight == 0 ? upper : weight == kWhole ? lower : nullptr;
            if (!chosen) {
                // Where the width stays, the mixed line is already final and goes straight into
                // the target; otherwise it waits in the scratch line, because resampling reads
                // samples at other positions than it writes.
                std::uint8_t* into = widthChanges ? betweenLines.data() : out;
                mixLines(into, upper, lower, weight, width);
                chosen = into;
            }
            if (widthChanges) {
                resampleLine(out, chosen, across.from.data(), across.weights.data(),
                             across.from.size());
            } else if (chosen != out) {
                // Reached only for a source line taken whole at unchanged width; a mixed line is
                // in place already.
                std::memcpy(out, chosen, width);
            }
        }
    });
}

bool PictureScaler::prepare(FrameSize source, FrameSize target) {
    // A failed attempt leaves the context null, so the next call tries again even for the same
    // sizes.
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
    // The options must be set before the context is initialised, which builds the filters from
    // them.
    for (const auto& [name, value] : settings) {
        if (av_opt_set_int(context.get(), name, value, 0) < 0) return context.reset(), false;
    }
    if (sws_init_context(context.get(), nullptr, nullptr) < 0) return context.reset(), false;
    forEachPlane(target, [&](int i, FrameSize plane) {
        // Leaves at least 64 spare bytes after each line and keeps the pitch a multiple of 64: a
        // width of 100 becomes 164, rounded up to 192.
        roomyPitches[i] = roundUp(plane.width + kLibraryRoomBytes, kLibraryRoomBytes);
        roomy[i] = AlignedBuffer(std::size_t(roomyPitches[i]) * plane.lines);
    });
    return true;
}

bool PictureScaler::scaleByLibrary(const TargetPlanes& target, const Pitches& targetPitches,
                                   FrameSize targetSize, const SourcePlanes& source,
                                   const Pitches& sourcePitches, FrameSize sourceSize) {
    if (!prepare(sourceSize, targetSize)) return false;
    // The library expects Y, U, V, whereas the plane arrays here keep another order, so pointers
    // and strides are reordered alike.
    const auto sourceOrder = toYuvOrder(source);
    const auto sourceStrides = toYuvOrder(sourcePitches);
    const auto roomyOrder = toYuvOrder(planesOf(roomy));
    const auto roomyStrides = toYuvOrder(roomyPitches);
    sws_scale(context.get(), sourceOrder.data(), sourceStrides.data(), 0, sourceSize.lines,
              roomyOrder.data(), roomyStrides.data());
    forEachPlane(targetSize, [&](int i, FrameSize plane) {
        for (int line = 0; line < plane.lines; ++line) {
            // Copies the picture's width alone, so that what the library wrote beyond it never
            // reaches the target.
            std::memcpy(target[i] + std::ptrdiff_t{line} * targetPitches[i],
                        roomy[i].data() + std::ptrdiff_t{line} * roomyPitches[i],
                        std::size_t(plane.width));
        }
    });
    return true;
}

}  // namespace ombrix
