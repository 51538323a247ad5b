/*
 * Runs the output classes inside the test's own process, without a player, on a window of a test
 * desktop. Screen::shows does most of the work: it opens the output, sends it a frame of one
 * colour and reads the window's pixels until the colour is right. Textures repeats its tests for
 * five output modes, while the tests on Screen itself cover the size of software overlays and the
 * shaders that Direct3D accepts. The window has to be opened before any output, and the output has
 * to go before SDL does.
 */
#include <gmock/gmock.h>

#include "pipeline/core/locked_string.h"
#include "platform/window.h"
#include "support/desktop.h"
#include "support/waiting.h"
#include "video/output/direct3d.h"
#include "video/output/overlay.h"

namespace ombrix::test {
namespace {

using namespace d3d9::ps;
using Tokens = std::vector<DWORD>;

// Neither side is a multiple of 64, and the pitch is that of the outputs' own planes.
constexpr int kWidth = 200, kHeight = 100, kPitch = 256;
// Filling the window scales the frame by 3.2 across and 4 down, so edges are interpolated.
constexpr int kWindowWidth = 640, kWindowHeight = 400;
constexpr SDL_Rect kWholeWindow{0, 0, kWindowWidth, kWindowHeight};

struct Yuv {
    std::uint8_t y, u, v;
};

// The same colour by ITU-R BT.601, whose samples keep to video range.
constexpr Yuv kRustYuv{100, 90, 200};
// From 100, 90, 200: the luma gives 1.164 * 84 = 97.8. Red adds 1.596 * 72 for 213, green takes
// off 0.813 * 72 and adds 0.392 * 38 for 54, and blue takes off 2.017 * 38 for 21.
constexpr Colour kRust{213, 54, 21};

// Every channel may be off by 2, which leaves room for rounding in the different converters.
bool matches(Colour seen, Colour expected) {
    return std::max({std::abs(seen.red - expected.red), std::abs(seen.green - expected.green),
                     std::abs(seen.blue - expected.blue)}) <= 2;
}

/// One value, with its opposite beside the picture.
Bytes planeOf(std::uint8_t value, int shift) {
    // A shift of 1 halves both sides for chroma: 128 bytes by 50 lines, of which 100 bytes are
    // picture. The padding holds the complement, such as 155 beside a luma of 100, so that reading
    // past the picture changes the colour visibly.
    Bytes plane((kPitch >> shift) * (kHeight >> shift), ~value);
    for (int line = 0; line < kHeight >> shift; ++line) {
        std::fill_n(&plane[line * (kPitch >> shift)], kWidth >> shift, value);
    }
    return plane;
}

class Screen : public testing::Test {
protected:
    ~Screen() override {
        // Members are destroyed after this body, which would be after SDL_Quit; the output has to
        // be released while the window still exists.
        output.reset();
        SDL_Quit();
    }

    void openWindow() {
        // SDL runs in this process and reads DISPLAY from its environment, so this comes before
        // SDL_Init.
        setenv("DISPLAY", desktop.environment().at("DISPLAY").c_str(), 1);
        platform::prepareVideoDriver();
        SDL_Init(SDL_INIT_VIDEO | SDL_INIT_NOPARACHUTE);
        // A plain one: the outputs draw with contexts of their own.
        window = SDL_SetVideoMode(kWindowWidth, kWindowHeight, 0, 0);
        ASSERT_TRUE(window) << SDL_GetError();
    }

    // Relative to the window, whose origin is found by shows; before a first call to it, origin
    // isn't the window's.
    Colour pixel(int x, int y) const { return desktop.pixel(origin.x + x, origin.y + y); }

    /// Shows a frame of kRust until the middle of the window has the expected colour.
    testing::AssertionResult shows(Colour expected, Uint32 fourcc = SDL_IYUV_OVERLAY,
                                   const SDL_Rect& rect = kWholeWindow, Yuv sent = kRustYuv) {
        const Bytes y = planeOf(sent.y, 0), u = planeOf(sent.u, 1), v = planeOf(sent.v, 1);
        FramePlanes frame{{y.data(), u.data(), v.data()}, kHeight, kPitch, kWidth};
        // YV12 puts V before U, so the planes change places while the expected colour stays the
        // same.
        if (fourcc == SDL_YV12_OVERLAY)
            std::swap(frame.planes.firstChroma, frame.planes.secondChroma);
        // The output may still be open from an earlier call with another order or rectangle.
        output->close();
        if (!output->open(kWidth, kHeight, fourcc, window, rect))
            return testing::AssertionFailure();
        Colour seen{};
        const bool shown = eventually([&] {
            // Every try draws anew and asks for the origin again, as the window may not have
            // settled yet.
            if (!output->update(&frame) || !output->display(rect)) return false;
            origin = platform::windowArea(platform::currentWindow())->origin;
            return matches(seen = pixel(kWindowWidth / 2, kWindowHeight / 2), expected);
        });
        return testing::AssertionResult(shown) << seen;
    }

    Desktop desktop;
    // Declared before options, which is initialised with it; the overlay test below changes such a
    // flag after construction and expects the output to notice.
    const std::atomic<bool> ppenabled = false;
    const OutputOptions options{"", ppenabled};
    SDL_Surface* window = nullptr;
    platform::Point origin;
    std::unique_ptr<Output> output;
};

class Textures : public Screen, public testing::WithParamInterface<OutputMode> {
protected:
    void SetUp() override {
        openWindow();
        output = createOutput(GetParam(), options);
    }
};

TEST_P(Textures, BothChromaOrdersGiveTheColourAndNoFrameGivesBlack) {
    // Before open there is nothing to draw on, so both calls fail; once open, a null frame is
    // valid and means black.
    EXPECT_FALSE(output->update(nullptr));
    EXPECT_FALSE(output->display(kWholeWindow));
    EXPECT_TRUE(shows(kRust, SDL_YV12_OVERLAY));
    EXPECT_TRUE(output->update(nullptr) && output->display(kWholeWindow));
    EXPECT_TRUE(eventually([&] { return matches(pixel(300, 200), kBlack); }));
    EXPECT_TRUE(shows(kRust, SDL_IYUV_OVERLAY));
}

TEST_P(Textures, VideoRangeSpansTheScreensRangeAtEverySize) {
    // Around the middle of the window, smaller than the picture.
    constexpr SDL_Rect kSmall{kWindowWidth / 2 - 60, kWindowHeight / 2 - 30, 120, 60};
    // Video range runs from 16 to 235: 1.164 * (235 - 16) = 255 for white, and 16 gives 0 for
    // black.
    const std::pair<Yuv, Colour> cases[] = {
        {{81, 90, 240}, {255, 0, 0}}, {{16, 128, 128}, kBlack}, {{235, 128, 128}, {255, 255, 255}}};
    for (const SDL_Rect& rect : {kWholeWindow, kSmall}) {
        for (const auto& [yuv, colour] : cases) {
            EXPECT_TRUE(shows(colour, SDL_IYUV_OVERLAY, rect, yuv)) << colour << " in " << rect.w;
        }
    }
}

TEST_P(Textures, ThePaddingColoursNoEdge) {
    // Where the picture meets black it may fade, but into no other hue.
    const auto hasItsHue = [](Colour seen) {
        // Scales the colour by how much of its red is left: at a red of 106, green is 54 * 106 /
        // 213 = 26 and blue 21 * 106 / 213 = 10. Black passes too; a tint from the padding
        // doesn't.
        const auto faded = [&](int full) { return full * seen.red / kRust.red; };
        return matches(seen, {seen.red, faded(kRust.green), faded(kRust.blue)});
    };
    for (const DeinterlaceMode deinterlacer : {DEINT_WEAVE, DEINT_DISCARD}) {
        output->setDeinterlacer(deinterlacer);
        // The margins move the picture's edges pixel by pixel and shrink its width from 640 to
        // 626, to meet different roundings of the texture's edge.
        for (Sint16 margin = 0; margin < 8; ++margin) {
            const SDL_Rect rect{margin, margin, Uint16(kWindowWidth - 2 * margin),
                                Uint16(kWindowHeight - 2 * margin)};
            ASSERT_TRUE(shows(kRust, SDL_IYUV_OVERLAY, rect));
            for (int i = 0; i < 20; ++i) {
                // Twenty pixels inwards cross the widest margin of 7 and the edge behind it: on
                // the right, at the bottom and along the diagonals from two corners.
                const int x = kWindowWidth - 1 - i, y = kWindowHeight - 1 - i;
                for (const Colour seen : {pixel(x, 99), pixel(99, y), pixel(x, y), pixel(i, i)}) {
                    ASSERT_TRUE(hasItsHue(seen)) << seen << " at " << i << ", margin " << margin;
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, Textures,
                         testing::Values(MODE_OVERLAY, MODE_GDI, MODE_OPENGL, MODE_OPENGL_NOPBO,
                                         MODE_DIRECT3D),
                         testing::PrintToStringParamName());

TEST_F(Screen, ASoftwareOverlayTakesTheRectanglesSizeUnlessThePictureIsPostProcessed) {
    openWindow();
    const CapturedLog log;
    std::atomic<bool> postProcessing = false;
    Overlay overlay({"lb", postProcessing});
    // Counts over the whole log, so a result of one also says that the overlay wasn't made a
    // second time.
    const auto madeOnce = [&](const char* size) {
        return countOf(log.text(), formatText("Created software overlay, size %s\n", size)) == 1;
    };
    // Both frames share these planes; the small one uses the first 720 * 576 bytes of the luma.
    const Bytes luma(1920 * 1080, 100), chroma(960 * 540, 128);
    const FramePlanes large{{luma.data(), chroma.data(), chroma.data()}, 1080, 1920, 1920};
    const FramePlanes small{{luma.data(), chroma.data(), chroma.data()}, 576, 720, 720};
    const SDL_Rect rect{0, 0, 640, 360};

    ASSERT_TRUE(overlay.open(1920, 1080, SDL_IYUV_OVERLAY, window, rect)) << SDL_GetError();
    ASSERT_TRUE(overlay.update(&large) && overlay.display(rect));
    EXPECT_TRUE(madeOnce("640x360"));
    postProcessing = true;
    ASSERT_TRUE(overlay.update(&large));
    EXPECT_TRUE(madeOnce("1920x1080"));
    postProcessing = false;
    overlay.setDeinterlacer(DEINT_DISCARD);
    ASSERT_TRUE(overlay.update(&large) && overlay.update(&large));
    // One from the start and one after post-processing was turned off. Two updates followed that,
    // so the second must have reused the overlay.
    EXPECT_EQ(countOf(log.text(), "size 640x360\n"), 2);
    EXPECT_TRUE(overlay.update(nullptr) && overlay.display(rect));

    overlay.close();
    ASSERT_TRUE(overlay.open(720, 576, SDL_IYUV_OVERLAY, window, {0, 0, 640, 400}));
    ASSERT_TRUE(overlay.update(&small));
    EXPECT_TRUE(madeOnce("640x400"));
}

/// The player's shader with the first token of that value replaced.
Tokens shaderWith(DWORD old, DWORD replacement) {
    Tokens tokens(yuvShaderTokens.begin(), yuvShaderTokens.end());
    // If the value isn't there, find returns the end and at throws, so a changed shader can't
    // leave a test running on unaltered tokens.
    tokens.at(std::ranges::find(tokens, old) - tokens.begin()) = replacement;
    return tokens;
}

TEST_F(Screen, Direct3DRunsTheShaderItIsGiven) {
    openWindow();
    // The first case changes the factor of V in red: 97.8 - 0.5 * 72 is about 61, with green and
    // blue as before. The second subtracts the sample from its full w in green alone, which gives
    // 255 - 200 = 55; the components it never writes stay 0.
    const std::pair<Tokens, Colour> cases[] = {
        {shaderWith(std::bit_cast<DWORD>(1.5960271F), std::bit_cast<DWORD>(-0.5F)), {61, 54, 21}},
        {{kVersion14, kTexld, r(2) | kAll, t(0) | kXyzw, kSub, r(0) | kWriteG, r(2) | kWwww,
          r(2) | kXyzw, kEnd},
         {0, 255 - kRustYuv.v, 0}}};
    for (const auto& [tokens, colour] : cases) {
        output = std::make_unique<Direct3D>(options, tokens.data());
        EXPECT_TRUE(shows(colour));
        // The tokens belong to this test while output belongs to the fixture and would outlive
        // them. It also means that one Direct3D is gone before the next is made.
        output.reset();
    }
}

TEST_F(Screen, Direct3DRefusesAShaderThatItWouldGetWrong) {
    openWindow();
    // Apart from the last, each case alters a single token of the shader that works, so a refusal
    // can be put down to that token. The last ends after a destination, without the two sources
    // that a subtraction needs.
    const std::pair<const char*, Tokens> cases[] = {
        {"version 2.0", shaderWith(kVersion14, 0xFFFF0200)},
        {"mul", shaderWith(kSub, 5)},
        {"a saturated result", shaderWith(r(0) | kWriteB, r(0) | kWriteB | 1 << 20)},
        {"a negated source", shaderWith(c(1) | kWwww, c(1) | kWwww | 1 << 24)},
        {"an undefined constant", shaderWith(c(1) | kWwww, c(5) | kWwww)},
        {"a second coordinate set", shaderWith(t(0) | kXyzw, t(1) | kXyzw)},
        {"a seventh stage", shaderWith(r(2) | kAll, r(6) | kAll)},
        {"an instruction cut short", {kVersion14, kSub, r(0) | kAll, kEnd}}};
    for (const auto& [fault, tokens] : cases) {
        const CapturedLog log;
        // The constructor takes any tokens; it is open that refuses them. A log for each case
        // keeps the count at one.
        EXPECT_FALSE(Direct3D(options, tokens.data()).open(64, 64, SDL_IYUV_OVERLAY, window))
            << fault;
        EXPECT_EQ(countOf(log.text(), "Direct3D: Failed to load pixel shader\n"), 1) << fault;
    }
}

}  // namespace
}  // namespace ombrix::test
