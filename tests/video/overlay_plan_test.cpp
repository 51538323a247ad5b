/*
 * Checks that one call turns the facts about the overlay, frame and rectangle into the expected
 * plan. A second table plans the same facts with post-processing off and on, and asks whether the
 * two plans would make the same overlay.
 */
#include "video/output/overlay_plan.h"

#include <gtest/gtest.h>

#include <sstream>

namespace ombrix::test {
namespace {

using enum Converter;
using enum SampleRange;
using enum Scaler;

// Enums and the flag are printed as numbers. This serves the failure message; the comparison
// itself is made on the plans.
std::string describe(const OverlayPlan& plan) {
    std::ostringstream out;
    out << plan.surface.width << "x" << plan.surface.lines << " converter " << int(plan.converter)
        << " range " << int(plan.range) << " scaler " << int(plan.scaler) << " post-processing "
        << plan.postProcesses;
    return out.str();
}

// A hardware overlay is converted by the display. Otherwise ours does it where the screen's pixels
// are known, the rectangle can hold a chroma sample and post-processing is not asked for, and SDL
// does the rest. The range goes with the converter: full for SDL, video for the other two.
TEST(OverlayPlan, OneDecisionForSurfaceConverterRangeScalerAndPostProcessing) {
    struct Case {
        const char* what;
        OverlayFacts facts;  // hardware, knows the screen's pixels, post-processing, frame, rect
        // Post-processing needs at least 32 samples on both sides: 32x32 gets it, 24x576 and
        // 720x30 do not. Asking for it rules out our converter even where it is not done, as the
        // 720x30 row shows.
        OverlayPlan plan;
    };
    // Rectangles are rounded down to even sides, so 601x451 gives 600x450, and 720x577 gives
    // 720x576, the frame's own size. Bilinear serves down to half on both sides: 1920 / 1024 is
    // 1.9, but 1080 / 538 is just over 2 and goes to the library. SDL gets a scaled surface only
    // where that has fewer samples: 1024x576 is less than 1920x1080 but more than 720x576.
    const Case cases[] = {
        {"the display converts a hardware overlay",
         {true, true, false, {720, 576}, {1024, 576}},
         {{720, 576}, Display, Video, None, false}},
        {"post-processing leaves a hardware overlay as it is",
         {true, true, true, {720, 576}, {1024, 576}},
         {{720, 576}, Display, Video, None, true}},
        {"a hardware overlay too narrow for the library is not post-processed",
         {true, true, true, {24, 576}, {1024, 576}},
         {{24, 576}, Display, Video, None, false}},
        {"ours converts at the rectangle's size",
         {false, true, false, {720, 576}, {1024, 576}},
         {{1024, 576}, Ours, Video, OwnBilinear, false}},
        {"an odd rectangle holds an even surface",
         {false, true, false, {720, 576}, {601, 451}},
         {{600, 450}, Ours, Video, OwnBilinear, false}},
        {"a rectangle of the frame's size needs no scale",
         {false, true, false, {720, 576}, {720, 577}},
         {{720, 576}, Ours, Video, None, false}},
        {"down to exactly half, bilinear",
         {false, true, false, {2048, 1152}, {1024, 576}},
         {{1024, 576}, Ours, Video, OwnBilinear, false}},
        {"a field of a wide picture, bilinear",
         {false, true, false, {1920, 540}, {1024, 576}},
         {{1024, 576}, Ours, Video, OwnBilinear, false}},
        {"below half on one side, the library",
         {false, true, false, {1920, 1080}, {1024, 538}},
         {{1024, 538}, Ours, Video, Libswscale, false}},
        {"a tiny window, the library",
         {false, true, false, {720, 576}, {7, 5}},
         {{6, 4}, Ours, Video, Libswscale, false}},
        {"one chroma sample across, the library",
         {false, true, false, {2, 10}, {6, 10}},
         {{6, 10}, Ours, Video, Libswscale, false}},
        {"SDL converts where the screen's pixels are not known",
         {false, false, false, {720, 576}, {1024, 576}},
         {{720, 576}, Sdl, Full, None, false}},
        {"and scales only where fewer samples pay for it",
         {false, false, false, {1920, 1080}, {1024, 576}},
         {{1024, 576}, Sdl, Full, OwnBilinear, false}},
        {"as many samples do not pay",
         {false, false, false, {768, 576}, {768, 576}},
         {{768, 576}, Sdl, Full, None, false}},
        {"post-processing keeps the frame's size for SDL",
         {false, true, true, {720, 576}, {1024, 576}},
         {{720, 576}, Sdl, Full, None, true}},
        {"post-processing keeps the frame's size however large",
         {false, false, true, {1920, 1080}, {1024, 576}},
         {{1920, 1080}, Sdl, Full, None, true}},
        {"a frame too narrow for the library is not post-processed",
         {false, false, true, {24, 576}, {1024, 576}},
         {{24, 576}, Sdl, Full, None, false}},
        {"nor a field too short for it",
         {false, true, true, {720, 30}, {1024, 576}},
         {{720, 30}, Sdl, Full, None, false}},
        {"a frame of the library's smallest sides is",
         {false, true, true, {32, 32}, {1024, 576}},
         {{32, 32}, Sdl, Full, None, true}},
        {"a rectangle not known yet",
         {false, true, false, {720, 576}, {}},
         {{720, 576}, Sdl, Full, None, false}},
        {"a rectangle too narrow for a chroma sample",
         {false, true, false, {720, 576}, {1, 576}},
         {{720, 576}, Sdl, Full, None, false}},
    };
    for (const auto& [what, facts, plan] : cases) {
        const OverlayPlan planned = planOverlay(facts);
        EXPECT_TRUE(planned == plan) << what << ": " << describe(planned);
    }
}

// The viewer's wish is read at every frame; only a change of the overlay's making remakes it.
TEST(OverlayPlan, PostProcessingTurnedOnOrOffRemakesOnlyAnOverlayThatOursConverts) {
    struct Case {
        const char* what;
        OverlayFacts facts;  // without post-processing
        bool sameOverlay;
    };
    // Turning it on takes the third row from 1024x576 to the frame's 1920x1080, and the fourth
    // from our converter to SDL's. In the first two rows only the post-processing flag differs.
    const Case cases[] = {
        {"a hardware overlay", {true, true, false, {720, 576}, {1024, 576}}, true},
        {"SDL's, at the frame's size", {false, false, false, {720, 576}, {1024, 576}}, true},
        {"SDL's, made smaller", {false, false, false, {1920, 1080}, {1024, 576}}, false},
        {"ours", {false, true, false, {720, 576}, {1024, 576}}, false},
    };
    // Taken by value, since the facts are changed below.
    for (auto [what, facts, sameOverlay] : cases) {
        const OverlayPlan off = planOverlay(facts);
        facts.postProcessing = true;
        const OverlayPlan on = planOverlay(facts);
        EXPECT_EQ(makesTheSameOverlay(off, on), sameOverlay) << what;
        EXPECT_EQ(makesTheSameOverlay(on, off), sameOverlay) << what;
        // Without this, plans that ignored the wish would pass the first two rows.
        EXPECT_TRUE(on.postProcesses && !off.postProcesses) << what;
    }
}

}  // namespace
}  // namespace ombrix::test
