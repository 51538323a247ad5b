#include "video/output/yuv_to_rgb.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstring>

#include "video/output/sample_arithmetic.h"

namespace ombrix {
namespace {

// Each term is a sample moved into the upper byte of 16 bits (chroma less 128, signed) times a
// weight in 1/16384 (Q14 fixed point), of which the product keeps the upper 16 bits: the term in
// 1/64 of a step. The luma weight is 1.1643835, the chroma weights those of ITU-R BT.601 for studio
// range; blue's 2.017231 does not fit 16 signed bits, so it is the sample itself (moved down by 2)
// plus 1.017231.
constexpr int kLumaWeight = 19077;
constexpr int kRedFromV = 26149;     // 1.5960271
constexpr int kGreenFromU = -6419;   // -0.3917616
constexpr int kGreenFromV = -13320;  // -0.812968
constexpr int kBlueFromU = 16666;    // 1.017231, besides the sample itself
// Black, 16 times the luma weight, less the half step that rounds to the nearest.
constexpr int kLumaOffset = 1192 - 32;
constexpr int kFractionBits = 6;

constexpr int kBlock = 16;  // pixels, and luma samples

int fourthByte(const PixelLayout& layout) {
    return 6 - layout.redByte - layout.greenByte - layout.blueByte;
}

bool isByteChannel(Uint32 mask, Uint8 shift, Uint8 loss) {
    return loss == 0 && shift % 8 == 0 && shift <= 24 && mask == Uint32{0xFF} << shift;
}

}  // namespace

std::optional<PixelLayout> pixelLayoutOf(const SDL_PixelFormat& format) {
    if (format.BytesPerPixel != kRgbPixelBytes || format.palette) return std::nullopt;
    if (!isByteChannel(format.Rmask, format.Rshift, format.Rloss) ||
        !isByteChannel(format.Gmask, format.Gshift, format.Gloss) ||
        !isByteChannel(format.Bmask, format.Bshift, format.Bloss)) {
        return std::nullopt;
    }
    const PixelLayout layout{format.Rshift / 8, format.Gshift / 8, format.Bshift / 8};
    if (layout.redByte == layout.greenByte || layout.redByte == layout.blueByte ||
        layout.greenByte == layout.blueByte) {
        return std::nullopt;
    }
    return layout;
}

void yuvToRgb_c(std::uint8_t* target, const std::uint8_t* luma, const std::uint8_t* u,
                const std::uint8_t* v, std::size_t count, const PixelLayout& layout) {
    const int fourth = fourthByte(layout);
    for (std::size_t i = 0; i < count; ++i) {
        const int y = upperHalf((luma[i] << 8) * kLumaWeight) - kLumaOffset;
        const int cb = (u[i / 2] - kChromaZero) * 256;
        const int cr = (v[i / 2] - kChromaZero) * 256;
        // No sum leaves 16 signed bits but blue's, and that only where it clips to 255 anyway.
        const int red = y + upperHalf(cr * kRedFromV);
        const int green = y + upperHalf(cb * kGreenFromU) + upperHalf(cr * kGreenFromV);
        const int blue = y + (cb >> 2) + upperHalf(cb * kBlueFromU);
        std::uint8_t* pixel = target + i * kRgbPixelBytes;
        pixel[layout.redByte] = clipToByte(red >> kFractionBits);
        pixel[layout.greenByte] = clipToByte(green >> kFractionBits);
        pixel[layout.blueByte] = clipToByte(blue >> kFractionBits);
        pixel[fourth] = 0;
    }
}

namespace {

/// The four bytes of 16 pixels, each byte of all of them in one register.
struct Bytes16 {
    __m128i at[4];
};

/// Converts whole blocks of 16 pixels, `place` putting the 16 reds, greens and blues into the
/// four bytes of the pixels, and returns how many pixels it did.
template <typename Place>
std::size_t convertBlocks(std::uint8_t* target, const std::uint8_t* luma, const std::uint8_t* u,
                          const std::uint8_t* v, std::size_t count, Place place) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i flip = _mm_set1_epi8(static_cast<char>(0x80));
    const __m128i lumaWeight = _mm_set1_epi16(kLumaWeight);
    const __m128i lumaOffset = _mm_set1_epi16(kLumaOffset);
    const __m128i redFromV = _mm_set1_epi16(kRedFromV);
    const __m128i greenFromU = _mm_set1_epi16(kGreenFromU);
    const __m128i greenFromV = _mm_set1_epi16(kGreenFromV);
    const __m128i blueFromU = _mm_set1_epi16(kBlueFromU);
    std::size_t i = 0;
    for (; i + kBlock <= count; i += kBlock) {
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(luma + i));
        // Luma in the upper byte, unsigned; chroma less 128 there, signed.
        const auto lumaTerm = [&](__m128i moved) {
            return _mm_sub_epi16(_mm_mulhi_epu16(moved, lumaWeight), lumaOffset);
        };
        const __m128i yLow = lumaTerm(_mm_unpacklo_epi8(zero, y));
        const __m128i yHigh = lumaTerm(_mm_unpackhi_epi8(zero, y));
        const __m128i cb = _mm_unpacklo_epi8(
            zero,
            _mm_xor_si128(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(u + i / 2)), flip));
        const __m128i cr = _mm_unpacklo_epi8(
            zero,
            _mm_xor_si128(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(v + i / 2)), flip));
        const __m128i red = _mm_mulhi_epi16(cr, redFromV);
        const __m128i green =
            _mm_add_epi16(_mm_mulhi_epi16(cb, greenFromU), _mm_mulhi_epi16(cr, greenFromV));
        const __m128i blue = _mm_add_epi16(_mm_srai_epi16(cb, 2), _mm_mulhi_epi16(cb, blueFromU));
        // Each chroma term serves two columns; the sums saturate where the plain ones clip.
        const auto colour = [&](__m128i term) {
            const __m128i low = _mm_adds_epi16(yLow, _mm_unpacklo_epi16(term, term));
            const __m128i high = _mm_adds_epi16(yHigh, _mm_unpackhi_epi16(term, term));
            return _mm_packus_epi16(_mm_srai_epi16(low, kFractionBits),
                                    _mm_srai_epi16(high, kFractionBits));
        };
        const Bytes16 bytes = place(colour(red), colour(green), colour(blue));
        const __m128i low01 = _mm_unpacklo_epi8(bytes.at[0], bytes.at[1]);
        const __m128i high01 = _mm_unpackhi_epi8(bytes.at[0], bytes.at[1]);
        const __m128i low23 = _mm_unpacklo_epi8(bytes.at[2], bytes.at[3]);
        const __m128i high23 = _mm_unpackhi_epi8(bytes.at[2], bytes.at[3]);
        auto* out = reinterpret_cast<__m128i*>(target + i * kRgbPixelBytes);
        _mm_storeu_si128(out, _mm_unpacklo_epi16(low01, low23));
        _mm_storeu_si128(out + 1, _mm_unpackhi_epi16(low01, low23));
        _mm_storeu_si128(out + 2, _mm_unpacklo_epi16(high01, high23));
        _mm_storeu_si128(out + 3, _mm_unpackhi_epi16(high01, high23));
    }
    return i;
}

}  // namespace

void yuvToRgb_sse2(std::uint8_t* target, const std::uint8_t* luma, const std::uint8_t* u,
                   const std::uint8_t* v, std::size_t count, const PixelLayout& layout) {
    const __m128i zero = _mm_setzero_si128();
    std::size_t done = 0;
    // The screens there are: blue in the lowest byte, or red. Any other layout takes masks, for
    // colours placed by an index that the loop only knows as it runs would wait on memory.
    if (layout == PixelLayout{2, 1, 0}) {
        done = convertBlocks(target, luma, u, v, count, [&](__m128i r, __m128i g, __m128i b) {
            return Bytes16{b, g, r, zero};
        });
    } else if (layout == PixelLayout{0, 1, 2}) {
        done = convertBlocks(target, luma, u, v, count, [&](__m128i r, __m128i g, __m128i b) {
            return Bytes16{r, g, b, zero};
        });
    } else {
        __m128i picks[4][3];  // of red, green and blue, for each byte
        for (auto& byte : picks) {
            for (__m128i& pick : byte) pick = zero;
        }
        const __m128i all = _mm_cmpeq_epi8(zero, zero);
        picks[layout.redByte][0] = all;
        picks[layout.greenByte][1] = all;
        picks[layout.blueByte][2] = all;
        done = convertBlocks(target, luma, u, v, count, [&](__m128i r, __m128i g, __m128i b) {
            Bytes16 bytes;
            for (int k = 0; k < 4; ++k) {
                bytes.at[k] = _mm_or_si128(
                    _mm_or_si128(_mm_and_si128(r, picks[k][0]), _mm_and_si128(g, picks[k][1])),
                    _mm_and_si128(b, picks[k][2]));
            }
            return bytes;
        });
    }
    yuvToRgb_c(target + done * kRgbPixelBytes, luma + done, u + done / 2, v + done / 2,
               count - done, layout);
}

RgbKernel* chooseYuvToRgb() {
    return SDL_HasSSE2() ? yuvToRgb_sse2 : yuvToRgb_c;
}

void convertToRgb(RgbKernel* kernel, std::uint8_t* target, int targetPitch,
                  const SourcePlanes& planes, const Pitches& pitches, int frameWidth,
                  int frameLines, FrameArea area, const PixelLayout& layout) {
    const int columns = std::clamp(frameWidth - area.left, 0, area.width);
    const int lines = std::clamp(frameLines - area.top, 0, area.lines);
    const std::size_t lineBytes = std::size_t(area.width) * kRgbPixelBytes;
    for (int line = 0; line < area.lines; ++line) {
        std::uint8_t* out = target + std::ptrdiff_t{line} * targetPitch;
        if (line >= lines) {
            if (line > 0) std::memcpy(out, out - targetPitch, lineBytes);
            continue;
        }
        const int y = area.top + line;
        const std::uint8_t* luma = planes[kLumaPlane] + std::ptrdiff_t{y} * pitches[kLumaPlane];
        const std::uint8_t* u = planes[0] + std::ptrdiff_t{y / 2} * pitches[0];
        const std::uint8_t* v = planes[1] + std::ptrdiff_t{y / 2} * pitches[1];
        int x = area.left;
        int done = 0;
        if (x % 2 != 0 && columns > 0) {
            // The second column of a chroma sample: the kernels begin with the first.
            yuvToRgb_c(out, luma + x, u + x / 2, v + x / 2, 1, layout);
            ++x;
            ++done;
        }
        kernel(out + std::size_t(done) * kRgbPixelBytes, luma + x, u + x / 2, v + x / 2,
               std::size_t(columns - done), layout);
        for (int column = std::max(columns, 1); column < area.width; ++column) {
            std::memcpy(out + std::size_t(column) * kRgbPixelBytes,
                        out + std::size_t(column - 1) * kRgbPixelBytes, kRgbPixelBytes);
        }
    }
}

}  // namespace ombrix
