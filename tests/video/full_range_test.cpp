#include "video/output/full_range.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ombrix::test {
namespace {

TEST(FullRange, VideoRangeSpansTheByteAndKeepsItsMiddle) {
    // Each sample is the nearest to the exact value, give or take one where it is a close call.
    const auto expand = [](RangeKernel* kernel, int sample) {
        std::uint8_t in = static_cast<std::uint8_t>(sample), out = 0;
        kernel(&out, &in, 1);
        return int{out};
    };
    for (int sample = 0; sample < 256; ++sample) {
        const double luma = std::clamp((sample - 16) * 255.0 / 219, 0.0, 255.0);
        const double chroma = std::clamp((sample - 128) * 255.0 / 224 + 128, 0.0, 255.0);
        EXPECT_NEAR(expand(expandLuma_c, sample), luma, 0.6) << sample;
        EXPECT_NEAR(expand(expandChroma_c, sample), chroma, 0.6) << sample;
    }
    EXPECT_EQ(expand(expandLuma_c, 16), 0);
    EXPECT_EQ(expand(expandLuma_c, 235), 255);
    EXPECT_EQ(expand(expandChroma_c, 16), 0);
    EXPECT_EQ(expand(expandChroma_c, 128), 128);
    EXPECT_EQ(expand(expandChroma_c, 240), 255);
}

}  // namespace
}  // namespace ombrix::test
