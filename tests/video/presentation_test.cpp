/*
 * Checks the arithmetic of showing a picture: when it is put up, how far ahead of its time, and
 * where in the window. Measured display times give a lead, and the schedule takes that lead off a
 * picture's due time to show, await or drop it. The layout then fits the picture into the window
 * and picks the planes' visible part.
 */
#include "video/presentation.h"

#include <gtest/gtest.h>

#include <vector>

namespace ombrix::test {
namespace {

TEST(Presentation, APictureIsShownAwaitedOrDroppedByItsTimeLessTheLead) {
    struct Case {
        int leadMs;
        int dueInMs;
        Verdict verdict;
        int waitMs;
    };
    using enum Verdict;
    // Besides a plain time, one just above zero, where a late picture's time falls below it, and
    // one 700 ms short of 2^32, where 5002 ms ahead runs past it.
    for (const StreamTime now : {100000U, 3U, 0xFFFFFD44U}) {
        // What counts is the due time less the lead: 1 to 5000 waits that long, 0 down to -9 shows
        // at once, and anything later or further ahead is dropped. With a lead of 7, -2 gives -9
        // and shows, while -3 gives -10 and drops.
        for (const Case c : {Case{2, 2, Show, 0},
                             {2, 3, Wait, 1},
                             {2, -7, Show, 0},
                             {2, -8, Drop, 0},
                             {2, 5002, Wait, 5000},
                             {2, 5003, Drop, 0},
                             {7, 7, Show, 0},
                             {7, 20, Wait, 13},
                             {7, -2, Show, 0},
                             {7, -3, Drop, 0},
                             {7, 5008, Drop, 0},
                             {0, 1, Wait, 1},
                             {0, -9, Show, 0}}) {
            const Schedule schedule = schedulePicture(now + c.dueInMs, now, c.leadMs);
            EXPECT_EQ(schedule.verdict, c.verdict) << now << " " << c.leadMs << " " << c.dueInMs;
            EXPECT_EQ(schedule.waitMs, c.waitMs);
        }
    }
}

TEST(Presentation, ThePictureIsLedByWhatTheLatestTookLeavingOutStrays) {
    struct Case {
        std::vector<int> readingsMs;
        int leadMs;
    };
    // The wanted lead lies at the middle of the sorted readings: 0, 6, 7, 9 gives 6.5, rounded to
    // 7. Four readings are enough, three are not.
    for (const Case& c : std::vector<Case>{
             {{}, PutUpTime::kFirstGuessMs},
             {{9, 9, 9}, PutUpTime::kFirstGuessMs},  // too few to trust yet
             {{30, 6, 6, 0}, 6},
             {{6, 7, 0, 9}, 7},  // 6.5, and a half goes up
             {{7, 7, 7, 7, 7, 7, 7, 7}, 7},
             {{6, 7, 7, 8, 7, 7, 6, 8, 7, 8, 7, 7}, 7},
             {{7, 8, 7, 8, 7, 8, 7, 8}, 8},  // 7.5, and a half goes up
             {{6, 6, 6, 6, 6, 6, 6, 6, 6, 7, 7, 7, 7, 7, 7, 7}, 6},
             {{7, 7, 7, 7, 7, 7, 400, 0, 7, 7, 7, 7}, 7},  // held up once, and one oddity
             {std::vector<int>(40, 3), 3},
             {std::vector<int>(40, 2000), PutUpTime::kMaxLeadMs},  // a display that stalls
         }) {
        PutUpTime putUp;
        for (const int ms : c.readingsMs) putUp.add(ms);
        EXPECT_EQ(putUp.leadMs(), c.leadMs) << testing::PrintToString(c.readingsMs);
    }
}

TEST(Presentation, AfterAStalledDisplayThePictureThatTheQueueHoldsNextIsStillShown) {
    PutUpTime putUp;
    for (int i = 0; i < 100; ++i) putUp.add(2000);
    const StreamTime now = 100000;
    // The lead is at its cap here. As a picture is still shown up to 9 ms late, kMaxLeadMs may
    // exceed kShortestPictureMs by 9 at most.
    const Schedule next = schedulePicture(now + PutUpTime::kShortestPictureMs, now, putUp.leadMs());
    EXPECT_EQ(next.verdict, Verdict::Show);
}

TEST(Presentation, TheLeadFollowsAChangeOfOutputWithinAFewDozenPictures) {
    PutUpTime putUp;
    for (int i = 0; i < 100; ++i) putUp.add(2);
    int pictures = 0;
    // Counts how many new readings it takes to outweigh the old ones.
    for (; putUp.leadMs() != 9; ++pictures) putUp.add(9);
    EXPECT_LE(pictures, 24) << "the old output still counts";
    for (int i = 0; i < 32; ++i) putUp.add(9);
    // This value is not rounded, so any remaining pull of the 2s would show.
    EXPECT_EQ(putUp.typicalMs(), 9.0);
}

TEST(Presentation, ThePictureIsCentredInTheWindowAndNeverEmpty) {
    struct Case {
        int width, height;
        double aspect;
        int wantedWidth;
        std::array<int, 4> rect;
    };
    // At 16:9, 1024 lines want 1820 across. Only 1280 are there, so the height is 720 and 152
    // lines are left above. Extreme aspects are held to 32767 wide and to at least 1 each way.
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
    // Going from 4:3 to 16:9 keeps 3/4 of 576. 16:10 keeps 5/6, or 480, and the added 2 takes that
    // many more lines from each end. With 486 lines the cut is 40.5 at each end, rounded up. Cuts
    // larger than the picture come out negative: 120 - 2 * 63.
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
    // The picture's own offset, the crop and the shift of -2 add up: 16 + 4 - 2 lines down and 16
    // + 8 across, with chroma at half of both. The shift moves the start but not the size, which
    // loses the crop twice: 720 - 16 and 576 - 8.
    EXPECT_EQ(frame.planes.luma - picture.luma, 18 * 768 + 24);
    EXPECT_EQ(frame.planes.secondChroma - picture.secondChroma, 9 * 384 + 12);
    EXPECT_EQ(frame.width, 704);
    EXPECT_EQ(frame.height, 568);
}

}  // namespace
}  // namespace ombrix::test
