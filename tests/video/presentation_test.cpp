#include "video/presentation.h"

#include <gtest/gtest.h>

namespace ombrix::test {
namespace {

TEST(Presentation, APictureIsShownAwaitedOrDroppedByItsTime) {
    struct Case {
        int dueInMs;
        Verdict verdict;
        int waitMs;
    };
    using enum Verdict;
    for (const StreamTime now : {100000U, 3U, 0xFFFFFD44U}) {
        for (const Case c : {Case{2, Show, 0},
                             {3, Wait, 1},
                             {-7, Show, 0},
                             {-8, Drop, 0},
                             {5002, Wait, 5000},
                             {5003, Drop, 0}}) {
            const Schedule schedule = schedulePicture(now + c.dueInMs, now);
            EXPECT_EQ(schedule.verdict, c.verdict) << now << " " << c.dueInMs;
            EXPECT_EQ(schedule.waitMs, c.waitMs);
        }
    }
}

TEST(Presentation, ThePictureIsCentredInTheWindowAndNeverEmpty) {
    struct Case {
        int width, height;
        double aspect;
        int wantedWidth;
        std::array<int, 4> rect;
    };
    for (const Case c : {Case{768, 576, 4.0 / 3, 768, {0, 0, 768, 576}},
                         {1280, 1024, 16.0 / 9, 1820, {0, 152, 1280, 720}},
                         {1920, 1080, 4.0 / 3, 1440, {240, 0, 1440, 1080}},
                         {768, 576, 1e9, 32767, {0, 287, 768, 1}},
                         {768, 576, 0, 1, {383, 0, 1, 576}},
                         {1, 1, 16.0 / 9, 1, {0, 0, 1, 1}}}) {
        const Layout layout = layOut({.width = c.width, .height = c.height}, {720, 576, c.aspect});
        const SDL_Rect& r = layout.rect;
        EXPECT_EQ((std::array<int, 4>{r.x, r.y, r.w, r.h}), c.rect) << c.aspect;
        EXPECT_EQ(layout.wantedWindowWidth, c.wantedWidth);
    }
}

TEST(Presentation, CropAndOffsetChooseTheVisiblePart) {
    const auto visibleLines = [](int cropV, int height) {
        return layOut({.width = 768, .height = 576, .cropV = cropV}, {720, height, 1}).height;
    };
    EXPECT_EQ(visibleLines(CROP_TO_16_9, 576), 432);
    EXPECT_EQ(visibleLines(CROP_TO_16_10 | 2, 576), 476);
    EXPECT_EQ(visibleLines(CROP_TO_16_10, 486), 486 - 2 * 41);
    EXPECT_LT(visibleLines(CROP_TO_16_9 | 63, 160), 0);

    const BlockSize size{768, 608};
    const AlignedBuffer memory(size.bytes());
    Picture picture = Picture::inBlock(memory.data(), size);
    picture.format = {720, 576, 1, 16, 16};
    const Layout layout =
        layOut({.width = 768, .height = 576, .cropH = 8, .cropV = 4}, picture.format);
    const FramePlanes frame = visiblePlanes(picture, layout, -2);
    EXPECT_EQ(frame.planes[0] - picture.y, 18 * 768 + 24);
    EXPECT_EQ(frame.planes[2] - picture.v, 9 * 384 + 12);
    EXPECT_EQ(frame.width, 704);
    EXPECT_EQ(frame.height, 568);
}

}  // namespace
}  // namespace ombrix::test
