#include "video/output/overlay_writer.h"

#include <gtest/gtest.h>

#include <cmath>

#include "video/output/full_range.h"

namespace ombrix::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

/// A plan to write a frame into a surface of that size and range.
OverlayPlan planFor(FrameSize frame, FrameSize surface, SampleRange range) {
    return {.surface = surface,
            .converter = range == SampleRange::Video ? Converter::Ours : Converter::Sdl,
            .range = range,
            .scaler = scalerFor(frame, surface)};
}

/// A decoded picture whose samples change slowly, inside a block with a border around it.
struct Picture {
    static constexpr int kBorder = 16;

    Picture(int width, int height) : width(width), height(height), pitch(width + 2 * kBorder) {
        const int lines = height + 2 * kBorder;
        for (int i = 0; i <= kLumaPlane; ++i) {
            const int shift = i == kLumaPlane ? 0 : 1;
            planes[i].resize((pitch >> shift) * (lines >> shift));
            for (int y = 0; y < lines >> shift; ++y) {
                for (int x = 0; x < pitch >> shift; ++x) {
                    // Where the sample lies in the picture, for the three planes to agree.
                    const double left = x << shift, top = y << shift;
                    const double wave =
                        std::sin(left * (i + 1) / 41) + std::cos(top * (3 - i) / 29);
                    planes[i][y * (pitch >> shift) + x] = static_cast<std::uint8_t>(
                        i == kLumaPlane ? 125 + 50 * wave : 128 + 50 * wave);
                }
            }
        }
    }

    /// The planes from column `left` and line `top` of the picture, in plane order.
    SourcePlanes from(int left, int top) const {
        SourcePlanes at;
        for (int i = 0; i <= kLumaPlane; ++i) {
            const int shift = i == kLumaPlane ? 0 : 1;
            at[i] = planes[i].data() + ((kBorder + top) >> shift) * (pitch >> shift) +
                    ((kBorder + left) >> shift);
        }
        return at;
    }

    int width, height, pitch;
    std::array<Bytes, 3> planes;
};

struct Surface {
    explicit Surface(FrameSize size)
        : size(size), pitches{size.width / 2, size.width / 2, size.width} {
        for (int i = 0; i <= kLumaPlane; ++i) {
            const int shift = i == kLumaPlane ? 0 : 1;
            planes[i].assign((size.width >> shift) * (size.lines >> shift), 0x5A);
        }
    }
    TargetPlanes targets() { return planesOf(planes); }

    /// The sample at that place of the plane, sampled between its neighbours.
    double between(int plane, double x, double y) const {
        const int shift = plane == kLumaPlane ? 0 : 1;
        const int w = size.width >> shift, h = size.lines >> shift;
        x = std::clamp(x, 0.0, w - 1.0);
        y = std::clamp(y, 0.0, h - 1.0);
        const int x0 = std::min(int(x), w - 2), y0 = std::min(int(y), h - 2);
        const double fx = x - x0, fy = y - y0;
        const auto at = [&](int dx, int dy) { return planes[plane][(y0 + dy) * w + x0 + dx]; };
        return (at(0, 0) * (1 - fx) + at(1, 0) * fx) * (1 - fy) +
               (at(0, 1) * (1 - fx) + at(1, 1) * fx) * fy;
    }

    FrameSize size;
    Pitches pitches;
    std::array<Bytes, 3> planes;
};

TEST(OverlayWriter, AScaledPictureIsTheUnscaledOneAtAnotherSize) {
    struct Case {
        int width, height;  // of the decoded picture
        int cropH, cropV;
        FrameSize scaled;
    };
    const Case cases[] = {{1920, 1080, 0, 0, {1024, 576}},  {1920, 1088, 8, 4, {1024, 576}},
                          {1440, 1080, 0, 135, {768, 432}}, {720, 576, 16, 10, {640, 360}},
                          {704, 576, 0, 0, {350, 286}},     {720, 576, 0, 0, {1024, 576}},
                          {720, 576, 8, 2, {1022, 766}},    {720, 576, 0, 0, {720, 766}},
                          {720, 576, 8, 0, {1022, 576}},    {720, 576, 9, 4, {1022, 568}},
                          {720, 576, 0, 0, {1280, 576}}};
    for (const auto& [width, height, cropH, cropV, scaled] : cases) {
        const Picture picture(width, height);
        const int visibleWidth = width - 2 * cropH, visibleHeight = height - 2 * cropV;
        for (const auto& [mode, parity] : {std::pair{DEINT_WEAVE, 0},
                                           {DEINT_DISCARD, 0},
                                           {DEINT_DISCARD, 1},
                                           {DEINT_MEAN, 0},
                                           {DEINT_BLEND, 0}}) {
            SCOPED_TRACE(testing::Message()
                         << width << "x" << height << " crop " << cropH << "," << cropV << " mode "
                         << int{mode} << " field " << parity);
            const auto deinterlacer = createDeinterlacer(mode);
            const bool halves = deinterlacer->halvesHeight();
            // As an output has them: even.
            const FrameSize full{visibleWidth, visibleHeight >> halves & ~1};
            Surface unscaled(full), smaller(scaled);
            const DeinterlaceParams params{
                .srcPitch = {picture.pitch / 2, picture.pitch / 2, picture.pitch},
                .dstPitch = unscaled.pitches,
                .height = full.lines << halves,
                .width = visibleWidth,
                .parity = parity};
            PostProcessor unused("");
            OverlayWriter writer(unused);
            writer.write(planFor(full, full, SampleRange::Full), unscaled.targets(),
                         unscaled.pitches, picture.from(cropH, cropV), params, *deinterlacer);
            // Unscaled, it is exactly what the deinterlacer writes, expanded.
            Surface deinterlaced(full);
            deinterlacer->deinterlace(deinterlaced.targets(), picture.from(cropH, cropV), params);
            expandPlanes(deinterlaced.targets(), deinterlaced.pitches, full.width, full.lines);
            ASSERT_EQ(unscaled.planes, deinterlaced.planes);
            writer.write(planFor(full, scaled, SampleRange::Full), smaller.targets(),
                         smaller.pitches, picture.from(cropH, cropV), params, *deinterlacer);

            // For a converter that knows video range, the same before the expansion.
            for (const auto& [size, expanded] : {std::pair(full, &unscaled), {scaled, &smaller}}) {
                Surface video(size);
                writer.write(planFor(full, size, SampleRange::Video), video.targets(),
                             video.pitches, picture.from(cropH, cropV), params, *deinterlacer);
                expandPlanes(video.targets(), video.pitches, size.width, size.lines);
                ASSERT_EQ(video.planes, expanded->planes);
            }

            // Our kernels sample between two neighbours as the reference does, but round after
            // each side and before the expansion, which together is under two steps; the library
            // filters, which on these slow waves differs by a few steps at most. Both are within
            // one on average.
            const double allowed = scalerFor(full, scaled) == Scaler::OwnBilinear ? 2 : 4;
            for (int i = 0; i <= kLumaPlane; ++i) {
                const int shift = i == kLumaPlane ? 0 : 1;
                const double stepX = double(full.width) / scaled.width;
                const double stepY = double(full.lines) / scaled.lines;
                double worst = 0, sum = 0;
                const int w = scaled.width >> shift, h = scaled.lines >> shift;
                for (int y = 0; y < h; ++y) {
                    for (int x = 0; x < w; ++x) {
                        const double expected =
                            unscaled.between(i, (x + 0.5) * stepX - 0.5, (y + 0.5) * stepY - 0.5);
                        const double error = smaller.planes[i][y * w + x] - expected;
                        worst = std::max(worst, std::abs(error));
                        sum += error;
                    }
                }
                EXPECT_LE(worst, allowed) << "plane " << i;
                EXPECT_LE(std::abs(sum / (w * h)), 1) << "plane " << i;
            }
        }
    }
}

TEST(OverlayWriter, AScaleByTheLibraryWritesOnlyTheSurfacesPlanes) {
    // A software overlay's planes end with their last sample, and where it is narrow they are
    // narrower than the blocks that the library writes a line in. Bytes past them are another
    // plane, or not ours at all.
    constexpr std::uint8_t kGuard = 0xA5;
    constexpr std::size_t kGuardBytes = 64;
    constexpr int kLuma = 81, kU = 90, kV = 240;
    // The library's filter, at a fiftieth of the size, is a few steps off even on one colour.
    constexpr int kSlack = 4;
    const Bytes luma(720 * 576, kLuma), u(360 * 288, kU), v(360 * 288, kV);
    const auto weave = createDeinterlacer(DEINT_WEAVE);
    const DeinterlaceParams params{
        .srcPitch = {360, 360, 720}, .dstPitch = {360, 360, 720}, .height = 576, .width = 720};
    PostProcessor unused("");
    OverlayWriter writer(unused);
    for (const FrameSize size : {FrameSize{6, 4}, {2, 2}, {14, 6}, {16, 8}, {34, 20}}) {
        SCOPED_TRACE(testing::Message() << size.width << "x" << size.lines);
        std::array<Bytes, 3> planes;
        Pitches pitches;
        for (int i = 0; i <= kLumaPlane; ++i) {
            const int shift = i == kLumaPlane ? 0 : 1;
            pitches[i] = size.width >> shift;
            planes[i].assign(std::size_t(pitches[i]) * (size.lines >> shift) + kGuardBytes, kGuard);
        }
        const OverlayPlan plan = planFor({720, 576}, size, SampleRange::Video);
        ASSERT_EQ(plan.scaler, Scaler::Libswscale);
        writer.write(plan, planesOf(planes), pitches, {u.data(), v.data(), luma.data()}, params,
                     *weave);
        const int flat[] = {kU, kV, kLuma};
        for (int i = 0; i <= kLumaPlane; ++i) {
            const std::size_t samples = planes[i].size() - kGuardBytes;
            for (std::size_t at = 0; at < planes[i].size(); ++at) {
                const int wanted = at < samples ? flat[i] : kGuard;
                ASSERT_NEAR(planes[i][at], wanted, at < samples ? kSlack : 0)
                    << "plane " << i << " byte " << at << " of " << samples;
            }
        }
    }
}

}  // namespace
}  // namespace ombrix::test
