/*
 * Opens outputs that keep their surface in memory, feeds them random frames and compares the
 * samples they hold with those that a plain reference works out. A frame is built for a size and
 * pitch, the output is opened, updated with it and then walked sample by sample. Post-processing
 * is judged by whether the result departs from that reference, with a twin output to show which
 * samples went unwritten.
 */
#include <gtest/gtest.h>

#include <random>

#include "video/memory_output.h"

namespace ombrix::test {
namespace {

constexpr int kU = 0, kV = 1;
SDL_Surface screen;

/// Random multiples of 2, whose averages need no rounding, in planes that end with their last
/// pixel.
struct Frame {
    Frame(int width, int height, int pitch) : planes{{}, height, pitch, width} {
        // Seeded by the size, so a size gets the same samples at every run.
        std::mt19937 random(width * height);
        for (int i = 0; i < 3; ++i) {
            const int shift = i > 0;
            // The last line has no padding: 121x73 with a pitch of 128 gives 72 * 128 + 121 luma
            // samples and 35 * 64 + 60 in each chroma plane. A height of 1 has no chroma line, and
            // max() keeps the count from going below zero.
            samples[i].resize(std::max((height >> shift) - 1, 0) * (pitch >> shift) +
                              (width >> shift));
            for (auto& sample : samples[i]) sample = random() & 0xFE;
        }
        // These point into `samples`, so the frame must outlive every use of `planes`.
        planes.planes = {samples[0].data(), samples[1].data(), samples[2].data()};
    }

    /// By the output's numbering of planes, for an "IYUV" picture.
    int at(int plane, int x, int y) const {
        // The output counts chroma first and luma last, the frame luma first: planes 0, 1 and 2
        // are samples 1, 2 and 0.
        return samples[(plane + 1) % 3].at(y * (planes.pitch >> (plane != kLumaPlane)) + x);
    }

    std::array<std::vector<std::uint8_t>, 3> samples;
    FramePlanes planes;
};

int expectedSample(DeinterlaceMode mode, const Frame& frame, int plane, int x, int y, int lines) {
    const auto line = [&](int number) { return frame.at(plane, x, number); };
    if (mode == DEINT_DISCARD) return line(2 * y);
    if (mode == DEINT_MEAN) return (line(2 * y) + line(2 * y + 1)) / 2;
    const bool blends = mode == DEINT_BLEND && plane == kLumaPlane && y > 0 && y < lines - 1;
    return blends ? (line(y) + line(y + 1)) / 2 : line(y);
}

void forEachSample(const MemoryOutput& output, auto check) {
    for (int plane = 0; plane <= kLumaPlane; ++plane) {
        const int shift = plane != kLumaPlane;
        for (int y = 0; y < output.lines() >> shift; ++y) {
            for (int x = 0; x < output.width >> shift; ++x) {
                // A failure ends the walk at the first bad sample, but does not end the test that
                // called it.
                ASSERT_TRUE(check(plane, x, y)) << "plane " << plane << " at " << x << "," << y;
            }
        }
    }
}

struct Size {
    int width, height, pitch;
};
constexpr Size kSizes[] = {
    {720, 576, 720}, {718, 574, 720}, {121, 73, 128}, {34, 70, 64}, {2, 4, 16}};

TEST(Output, EachDeinterlacerWritesItsLinesAndNothingElse) {
    const std::atomic<bool> off = false;
    for (const auto [width, height, pitch] : kSizes) {
        const Frame frame(width, height, pitch);
        for (const int targetPitch : {0, pitch}) {
            MemoryOutput output({"", off}, targetPitch);
            ASSERT_TRUE(output.open(width, height, SDL_IYUV_OVERLAY, &screen));
            for (const auto mode : {DEINT_WEAVE, DEINT_DISCARD, DEINT_BLEND, DEINT_MEAN}) {
                SCOPED_TRACE(testing::Message() << width << "x" << height << " mode " << mode);
                output.setDeinterlacer(mode);
                // The samples are still expected to be those of `mode`, so the value 4 must change
                // nothing.
                output.setDeinterlacer(static_cast<DeinterlaceMode>(4));
                ASSERT_TRUE(output.update(&frame.planes));
                const bool halves = mode == DEINT_DISCARD || mode == DEINT_MEAN;
                // The shift binds before the mask: 574 halves to 287 and becomes 286.
                EXPECT_EQ(output.lines(), height >> halves & ~1);
                forEachSample(output, [&](int plane, int x, int y) {
                    return output.at(plane, x, y) ==
                           expectedSample(mode, frame, plane, x, y, output.lines());
                });
            }
        }
    }
}

// A frame's planes are named by their place in the block; only the output's format makes them U
// and V, so they cannot be handed on as planes of known colour.
static_assert(!std::is_convertible_v<BlockPlanes, SourcePlanes>);

TEST(Output, Yv12ChromaCrossesOverAndNoFrameOrASliverIsBlack) {
    const std::atomic<bool> off = false;
    const Frame frame(16, 8, 16), sliver(1, 1, 16);
    MemoryOutput output({"", off});
    EXPECT_FALSE(output.update(&frame.planes));
    output.open(16, 8, SDL_YV12_OVERLAY, &screen);
    output.update(&frame.planes);
    EXPECT_EQ(output.at(kU, 3, 2), frame.at(kV, 3, 2));
    EXPECT_EQ(output.at(kV, 3, 2), frame.at(kU, 3, 2));

    const auto isBlack = [&](int plane, int x, int y) {
        // Black in full range: no luma, and chroma at its neutral middle.
        return output.at(plane, x, y) == (plane == kLumaPlane ? 0 : 128);
    };
    output.update(nullptr);
    forEachSample(output, isBlack);
    output.close();
    output.open(1, 1, SDL_IYUV_OVERLAY, &screen);
    output.update(&sliver.planes);
    forEachSample(output, isBlack);
}

TEST(Output, PostProcessingFiltersAtAnySizeAndIsPassedOverWhenItCannot) {
    struct Case {
        const char* mode;
        bool enabled, filters;
    };
    for (const Case c : {Case{"lb", true, true},
                         {"de,tn,al", true, true},
                         {"lb", false, false},
                         {"nonsense", true, false}}) {
        const std::atomic<bool> enabled = c.enabled;
        // Their surfaces begin apart, so a sample that neither writes stays apart.
        MemoryOutput output({c.mode, enabled}), twin({c.mode, enabled}, 0, 0xA5);
        for (const auto [width, height, pitch] : kSizes) {
            for (const auto mode : {DEINT_WEAVE, DEINT_DISCARD}) {
                const Frame frame(width, height, pitch);
                for (MemoryOutput* each : {&output, &twin}) {
                    // Closing empties the planes, so opening fills them afresh with that output's
                    // own value and nothing from the last round can pass for written.
                    each->close();
                    each->setDeinterlacer(mode);
                    each->open(width, height, SDL_IYUV_OVERLAY, &screen);
                    ASSERT_TRUE(each->update(&frame.planes));
                }
                int changed = 0, unwritten = 0;
                forEachSample(output, [&](int plane, int x, int y) {
                    // The line count can be 0, as neither mode here blends.
                    changed +=
                        output.at(plane, x, y) != expectedSample(mode, frame, plane, x, y, 0);
                    unwritten += output.at(plane, x, y) != twin.at(plane, x, y);
                    // Returning true keeps the walk going, to count over the whole surface.
                    return true;
                });
                // Two pixels across are too few to filter, so there the picture must stay as the
                // deinterlacer left it.
                EXPECT_EQ(changed > 0, c.filters && width > 2) << c.mode << " " << width;
                EXPECT_EQ(unwritten, 0) << c.mode << " " << width;
            }
        }
    }
}

}  // namespace
}  // namespace ombrix::test
