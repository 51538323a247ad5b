/*
 * Runs the whole viewer with the test codec linked into its directory and judges it by the window,
 * the sound and the log. One test goes through changes of size, then to an MPEG-2 channel and on
 * to H.264 again; the other makes the codec unusable and expects sound, a black picture and a
 * channel change that still works.
 */
#include "e2e/viewer.h"
#include "pipeline/decode/libds_decoder.h"

namespace ombrix::test {
namespace {

const TestCard kMpeg2;
const TestCard kH264Card{.colour = kMagenta,
                         .video = kH264,
                         .size = "512x288",
                         .aspect = "16:9",
                         .leftHz = 550,
                         .rightHz = 660};

class HostedWatching : public ViewerTest {
protected:
    HostedWatching() {
        std::filesystem::create_symlink(OMBRIX_TEST_CODEC, directory / kH264CodecFile);
    }
};

TEST_F(HostedWatching, ShowsTheRightColoursThroughChangesOfSizeAndChannel) {
    // The two sizes take turns, so that a slow machine cannot miss either.
    const TestCard large{.colour = kCyan, .video = kH264, .size = "768x576", .seconds = 2};
    const TestCard small{
        .colour = kMagenta, .video = kH264, .size = "512x288", .aspect = "16:9", .seconds = 2};
    std::string turns;
    // 25 turns of two clips with 2 s each give 100 s of stream to look at.
    for (int turn = 0; turn < 25; ++turn) turns += readText(large.path()) + readText(small.path());
    writeFile(directory / "turns", turns);
    writeChannels({{"Turns", "turns"}, {"MPEG-2", kMpeg2.path()}, {"H.264", kH264Card.path()}});
    launch();
    EXPECT_TRUE(logged("libdshow: Successfully opened CoreAVCDecoder.ax\n"));
    EXPECT_TRUE(showsCard(kCyan));
    EXPECT_TRUE(showsCard(kMagenta));
    // This is twice the size of the 512x288 card.
    EXPECT_TRUE(windowSizeIs(1024, 576));
    EXPECT_TRUE(showsCard(kCyan));

    press("Up");
    EXPECT_TRUE(logged("libdshow: Destroyed filter\n"));
    EXPECT_TRUE(showsCard(kRed));
    press("Up");
    EXPECT_TRUE(showsCard(kMagenta));
    EXPECT_TRUE(pictureMoves());
    EXPECT_TRUE(sounds(550, 660));
}

TEST_F(HostedWatching, ACodecThatCannotBeUsedLeavesTheSoundAndTheOtherChannels) {
    // Set before the launch, so that the viewer starts with it.
    environment["TEST_CODEC_FAULT"] = "own allocator";
    writeChannels({{"H.264", kH264Card.path()}, {"MPEG-2", kMpeg2.path()}});
    launch();
    EXPECT_TRUE(logged("libds_decoder: Cannot open DirectShow codec!\n"));
    EXPECT_TRUE(sounds(550, 660));
    EXPECT_TRUE(showsAt(100, 100, kBlack));
    press("Up");
    EXPECT_TRUE(showsCard(kRed));
}

}  // namespace
}  // namespace ombrix::test
