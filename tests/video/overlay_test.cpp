/*
 * Shows flat or striped pictures through an overlay on a headless SDL screen and reads the pixels
 * back. Each check fills the screen with a marker, updates the overlay, displays it and then looks
 * at what was written and where. The post-processing flag is shared between test and overlay, so
 * flipping it between two frames changes who converts, which the log and the colours must bear
 * out.
 */
#include "video/output/overlay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "pipeline/core/locked_string.h"
#include "support/files.h"
#include "support/headless_sdl.h"

namespace ombrix::test {
namespace {

constexpr int kScreenWidth = 1024, kScreenHeight = 576;
// Unlike any colour that the tests expect, and 17 away from black, so that an untouched pixel
// cannot pass for a black one even with a slack of 3.
constexpr std::uint8_t kUnwritten = 0x11;

struct Rgb {
    int red, green, blue;
};

/// A picture of one colour, in "IYUV".
struct FlatPicture {
    // The chroma planes are a quarter of the luma, so both sides must be even. Lines are packed,
    // with the width as pitch.
    FlatPicture(int width, int height, int y, int u, int v)
        : luma(width * height, y),
          cb(width * height / 4, u),
          cr(width * height / 4, v),
          planes{{luma.data(), cb.data(), cr.data()}, height, width, width} {}

    // Declared before `planes`, whose initialiser takes their addresses.
    std::vector<std::uint8_t> luma, cb, cr;
    FramePlanes planes;
};

class OverlayOnAScreen : public testing::Test {
protected:
    void SetUp() override {
        // 32 bits, as at() steps 4 bytes for a pixel.
        screen = SDL_SetVideoMode(kScreenWidth, kScreenHeight, 32, SDL_SWSURFACE);
        ASSERT_NE(screen, nullptr) << SDL_GetError();
        // If the layout were not known, SDL would convert and our converter would go untested.
        ASSERT_TRUE(pixelLayoutOf(*screen->format));
    }

    void mark() const {
        std::memset(screen->pixels, kUnwritten, std::size_t(screen->pitch) * screen->h);
    }

    Rgb at(int x, int y) const {
        const auto* pixel =
            static_cast<const std::uint8_t*>(screen->pixels) + y * screen->pitch + 4 * x;
        const SDL_PixelFormat& format = *screen->format;
        // A shift of 16 is byte 2 of the pixel, on a little-endian machine.
        return {pixel[format.Rshift / 8], pixel[format.Gshift / 8], pixel[format.Bshift / 8]};
    }

    /// Whether the rectangle holds the colour, give or take `slack`, and nothing else was written.
    testing::AssertionResult showsOnly(const SDL_Rect& rect, Rgb colour, int slack = 0) const {
        // The whole screen is walked, so mark() must come before the picture is displayed.
        for (int y = 0; y < kScreenHeight; ++y) {
            for (int x = 0; x < kScreenWidth; ++x) {
                const bool inside =
                    x >= rect.x && x < rect.x + rect.w && y >= rect.y && y < rect.y + rect.h;
                const Rgb seen = at(x, y);
                const Rgb wanted = inside ? colour : Rgb{kUnwritten, kUnwritten, kUnwritten};
                if (std::abs(seen.red - wanted.red) > slack ||
                    std::abs(seen.green - wanted.green) > slack ||
                    std::abs(seen.blue - wanted.blue) > slack) {
                    return testing::AssertionFailure() << "at " << x << "," << y << ": " << seen.red
                                                       << " " << seen.green << " " << seen.blue;
                }
            }
        }
        return testing::AssertionSuccess();
    }

    // The order counts: SDL is up before SetUp() asks for a screen, and the output, which refers
    // to `ppenabled`, is destroyed before the flag and SDL.
    HeadlessSdl sdl;
    SDL_Surface* screen = nullptr;
    std::atomic<bool> ppenabled = false;
    Overlay output{{.ppmode = "", .ppenabled = ppenabled}};
};

TEST_F(OverlayOnAScreen, ASoftwareOverlayIsConvertedAtItsRectanglesSizeWhereSdlWouldPutIt) {
    // Red in video range: 1.164 * (81 - 16) + 1.596 * (240 - 128) is 254.4, while green and blue
    // come out just below zero and are clamped.
    const FlatPicture red(720, 576, 81, 90, 240);
    const Rgb kRed{254, 0, 0};
    const SDL_Rect rects[] = {{0, 0, 1024, 576}, {100, 50, 601, 451}, {212, 0, 600, 338}};
    for (const SDL_Rect& rect : rects) {
        for (const auto mode : {DEINT_WEAVE, DEINT_DISCARD, DEINT_BLEND}) {
            SCOPED_TRACE(testing::Message() << rect.x << "," << rect.y << " " << rect.w << "x"
                                            << rect.h << " mode " << int{mode});
            const CapturedLog log;
            output.setDeinterlacer(mode);
            ASSERT_TRUE(output.open(720, 576, SDL_IYUV_OVERLAY, screen, rect));
            // For 601x451 the surface is 600x450, yet the display must still cover the whole
            // rectangle, as checked below.
            EXPECT_EQ(countOf(log.text(), formatText("Created software overlay, size %dx%d\n",
                                                     rect.w & ~1, rect.h & ~1)),
                      1)
                << log.text();
            mark();
            ASSERT_TRUE(output.update(&red.planes));
            ASSERT_TRUE(output.display(rect));
            ASSERT_TRUE(showsOnly(rect, kRed));

            // As SDL shows it, from the picture's size: the same place, the same colour.
            ppenabled = true;
            mark();
            ASSERT_TRUE(output.update(&red.planes));
            ASSERT_TRUE(output.display(rect));
            ASSERT_TRUE(showsOnly(rect, kRed, 3));
            ppenabled = false;

            mark();
            ASSERT_TRUE(output.update(nullptr));
            ASSERT_TRUE(output.display(rect));
            ASSERT_TRUE(showsOnly(rect, {0, 0, 0}));
            // Closed so that the next round creates its overlay anew, and logs it.
            output.close();
        }
    }
}

TEST_F(OverlayOnAScreen, ARectangleReachingPastTheScreenIsCutAtItsEdge) {
    const FlatPicture white(720, 576, 235, 128, 128);
    const SDL_Rect rect{-10, 300, 700, 400};
    ASSERT_TRUE(output.open(720, 576, SDL_IYUV_OVERLAY, screen, rect));
    mark();
    ASSERT_TRUE(output.update(&white.planes));
    ASSERT_TRUE(output.display(rect));
    EXPECT_TRUE(showsOnly({0, 300, 690, 276}, {255, 255, 255}));
}

TEST_F(OverlayOnAScreen, PostProcessingTurnedOnOrOffRemakesTheOverlayForWhoeverConvertsIt) {
    // A comb of light and black lines, which the linear blend filter turns grey.
    constexpr int kSide = 64;
    FlatPicture comb(kSide, kSide, 235, 128, 128);
    for (int y = 1; y < kSide; y += 2) std::fill_n(comb.luma.begin() + y * kSide, kSide, 16);
    Overlay filtering{{.ppmode = "lb", .ppenabled = ppenabled}};
    const SDL_Rect rect{0, 0, kSide, kSide};
    const auto show = [&] {
        mark();
        return filtering.update(&comb.planes) && filtering.display(rect);
    };
    const auto linesAre = [&](int light, int dark, int slack) {
        return std::abs(at(9, 10).green - light) <= slack &&
               std::abs(at(9, 11).green - dark) <= slack;
    };
    ASSERT_TRUE(filtering.open(kSide, kSide, SDL_IYUV_OVERLAY, screen, rect));
    ASSERT_TRUE(show());
    EXPECT_TRUE(linesAre(255, 0, 0));
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on ? "on" : "off");
        ppenabled = on;
        // Begun after the first open, so that only the remaking is counted.
        const CapturedLog log;
        ASSERT_TRUE(show());
        // Ours converts it only where it is not post-processed, and SDL otherwise.
        EXPECT_EQ(countOf(log.text(), "Created software overlay, size 64x64\n"), 1) << log.text();
        // The filter brings both lines to about 125.5, midway between 235 and 16, and 1.164 *
        // (125.5 - 16) is 127.5.
        EXPECT_TRUE(on ? linesAre(127, 127, 3) : linesAre(255, 0, 0))
            << at(9, 10).green << " " << at(9, 11).green;
    }
}

}  // namespace
}  // namespace ombrix::test
