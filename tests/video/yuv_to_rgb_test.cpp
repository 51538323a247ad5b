/*
 * Checks the conversion of YUV samples to four-byte RGB pixels, from single colours up to areas of
 * a frame. A floating-point formula vouches for yuvToRgb_c to within one step, and that kernel
 * then gives the exact values that yuvToRgb_sse2 must reach over whole areas. A change to the C
 * kernel therefore also moves what the area test expects. The layout test uses real SDL surfaces
 * to see which pixel formats can be written at all.
 */
#include "video/output/yuv_to_rgb.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace ombrix::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Positions of red, green and blue within the four bytes of a pixel: {2, 1, 0} puts blue first in
// memory.
constexpr PixelLayout kLayouts[] = {{2, 1, 0}, {0, 1, 2}, {3, 2, 1}, {1, 2, 3}};

struct Rgb {
    int red, green, blue;
};

/// What the shaders of the other outputs compute.
Rgb byFormula(int y, int u, int v) {
    // The luma factor stretches 16 to 235 over the full range: 219 * 1.1643835 is 255. Luma beyond
    // that range needs the clipping, since 255 would give about 278 and 0 about -19.
    const double luma = 1.1643835 * (y - 16), cb = u - 128, cr = v - 128;
    const auto clip = [](double value) { return std::clamp(value, 0.0, 255.0); };
    return {int(std::lround(clip(luma + 1.5960271 * cr))),
            int(std::lround(clip(luma - 0.3917616 * cb - 0.812968 * cr))),
            int(std::lround(clip(luma + 2.017231 * cb)))};
}

// Reads the pixel back through the layout it was written with, so the result does not depend on
// the byte order. The fourth byte is left out. A count of 1 also makes the SSE2 kernel handle less
// than a full register.
Rgb converted(RgbKernel* kernel, int y, int u, int v, const PixelLayout& layout = {}) {
    const std::uint8_t luma = y, cb = u, cr = v;
    std::uint8_t pixel[4];
    kernel(pixel, &luma, &cb, &cr, 1, layout);
    return {pixel[layout.redByte], pixel[layout.greenByte], pixel[layout.blueByte]};
}

TEST(YuvToRgb, ColoursAreThoseOfStudioRangeBt601) {
    // Coarse steps of 3, 5 and 7 keep this to some 165000 colours; the first one that is off ends
    // the test.
    for (int y = 0; y < 256; y += 3) {
        for (int u = 0; u < 256; u += 5) {
            for (int v = 0; v < 256; v += 7) {
                const Rgb exact = byFormula(y, u, v), seen = converted(yuvToRgb_c, y, u, v);
                ASSERT_NEAR(seen.red, exact.red, 1) << y << "," << u << "," << v;
                ASSERT_NEAR(seen.green, exact.green, 1) << y << "," << u << "," << v;
                ASSERT_NEAR(seen.blue, exact.blue, 1) << y << "," << u << "," << v;
            }
        }
    }
    struct Case {
        int y, u, v;
        Rgb rgb;
    };
    // These must match exactly. For the red one, luma 81 gives 75.69 and 112 * 1.596 adds 178.76,
    // so 254.44 becomes 254, while green and blue fall just below 0 and are clipped.
    const Case cases[] = {
        {16, 128, 128, {0, 0, 0}},        {235, 128, 128, {255, 255, 255}},
        {126, 128, 128, {128, 128, 128}}, {0, 128, 128, {0, 0, 0}},
        {255, 128, 128, {255, 255, 255}}, {81, 90, 240, {254, 0, 0}},  // red, 255 to the eye
    };
    for (const auto& [y, u, v, rgb] : cases) {
        for (const PixelLayout& layout : kLayouts) {
            const Rgb seen = converted(yuvToRgb_sse2, y, u, v, layout);
            EXPECT_EQ(seen.red, rgb.red) << y << "," << u << "," << v;
            EXPECT_EQ(seen.green, rgb.green) << y << "," << u << "," << v;
            EXPECT_EQ(seen.blue, rgb.blue) << y << "," << u << "," << v;
        }
    }
}

TEST(YuvToRgb, OnlyFourBytesWithEightBitColoursHaveALayout) {
    struct Case {
        Uint8 bitsPerPixel;
        Uint32 red, green, blue, alpha;
        std::optional<PixelLayout> layout;
    };
    // 32 bits alone are not enough, as the ten-bit case shows. Where alpha takes a byte, the
    // colours move up: a red mask of 0xFF000000 is byte 3.
    const Case cases[] = {
        {32, 0xFF0000, 0xFF00, 0xFF, 0, PixelLayout{2, 1, 0}},
        {32, 0xFF, 0xFF00, 0xFF0000, 0, PixelLayout{0, 1, 2}},
        {32, 0xFF000000, 0xFF0000, 0xFF00, 0xFF, PixelLayout{3, 2, 1}},
        {32, 0x3FF00000, 0xFFC00, 0x3FF, 0, std::nullopt},  // ten bits a colour
        {24, 0xFF0000, 0xFF00, 0xFF, 0, std::nullopt},
        {16, 0xF800, 0x7E0, 0x1F, 0, std::nullopt},
        {8, 0, 0, 0, 0, std::nullopt},
    };
    for (const auto& [bits, red, green, blue, alpha, layout] : cases) {
        SDL_Surface* surface =
            SDL_CreateRGBSurface(SDL_SWSURFACE, 4, 4, bits, red, green, blue, alpha);
        ASSERT_NE(surface, nullptr) << SDL_GetError();
        EXPECT_EQ(pixelLayoutOf(*surface->format), layout) << int{bits} << " bits, red " << red;
        SDL_FreeSurface(surface);
    }
}

TEST(YuvToRgb, AnAreaIsConvertedFromItsCornerAndAnOddEdgeRepeatsTheFramesLast) {
    constexpr int kWidth = 38, kLines = 20;
    std::array<Bytes, 3> planes;
    // The pitches are 22, 24 and 45, which differ from one another and from the row widths, so a
    // mix-up of planes or a pitch taken for a width shows. Luma is the last plane.
    const Pitches pitches{kWidth / 2 + 3, kWidth / 2 + 5, kWidth + 7};
    for (int i = 0; i <= kLumaPlane; ++i) {
        planes[i].resize(pitches[i] * (kLines >> (i != kLumaPlane)));
        // The factor differs by plane, so the second samples are 111, 148 and 185 and swapped
        // planes give other colours.
        for (std::size_t k = 0; k < planes[i].size(); ++k) planes[i][k] = (k * (i + 3) * 37) % 256;
    }
    const SourcePlanes source{planes[0].data(), planes[1].data(), planes[2].data()};
    const auto expected = [&](int x, int y) {
        // Column 38 is taken as 37, and only then halved for chroma, giving sample 18, the last of
        // its row.
        x = std::min(x, kWidth - 1);
        y = std::min(y, kLines - 1);
        return converted(yuvToRgb_c, source[kLumaPlane][y * pitches[kLumaPlane] + x],
                         source[0][y / 2 * pitches[0] + x / 2],
                         source[1][y / 2 * pitches[1] + x / 2]);
    };
    // The second area starts on odd coordinates, in the middle of a chroma pair. The third and
    // fourth reach one column and one line past the frame, the fourth from an offset: 17 + 22 is
    // 39.
    const FrameArea areas[] = {{0, 0, kWidth, kLines},
                               {3, 5, 30, 11},
                               {0, 0, kWidth + 1, kLines + 1},
                               {17, 1, kWidth - 16, kLines}};
    for (const FrameArea& area : areas) {
        SCOPED_TRACE(testing::Message()
                     << area.left << "," << area.top << " " << area.width << "x" << area.lines);
        // Leaves at least eight pixels and one line beyond the largest area, whose fill shows any
        // write that goes too far.
        constexpr int kPitch = 4 * (kWidth + 9);
        Bytes target(kPitch * (kLines + 2), 0x5A);
        convertToRgb(yuvToRgb_sse2, target.data(), kPitch, source, pitches, kWidth, kLines, area,
                     PixelLayout{});
        for (int y = 0; y < kLines + 2; ++y) {
            for (int x = 0; x < kPitch / 4; ++x) {
                const std::uint8_t* pixel = &target[y * kPitch + 4 * x];
                if (x >= area.width || y >= area.lines) {
                    ASSERT_EQ(pixel[0], 0x5A) << "written outside at " << x << "," << y;
                    continue;
                }
                const Rgb rgb = expected(area.left + x, area.top + y);
                // The default layout has red in the third byte and blue in the first.
                ASSERT_EQ(pixel[2], rgb.red) << x << "," << y;
                ASSERT_EQ(pixel[1], rgb.green) << x << "," << y;
                ASSERT_EQ(pixel[0], rgb.blue) << x << "," << y;
            }
        }
    }
}

}  // namespace
}  // namespace ombrix::test
