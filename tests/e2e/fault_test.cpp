/*
 * Sends a damaged stream to the player, once for each fault in kFaults, and checks that picture
 * and sound recover.
 */
#include "e2e/viewer.h"
#include "support/faults.h"

namespace ombrix::test {
namespace {

using namespace std::chrono_literals;

class Recovery : public ViewerTest, public testing::WithParamInterface<Fault> {};

// Only what is sent after the fault has the second colour and the second pair of tones.
TEST_P(Recovery, PictureAndSoundGoOnAfterTheFault) {
    // Six seconds of the red card, then the cyan one, cut at 40 seconds in all.
    const std::string clip = ffmpegOutput(
        "-i " + TestCard{}.path() + " -i " +
        TestCard{.colour = kCyan, .leftHz = 550, .rightHz = 660}.path() +
        " -filter_complex "
        "'[0:v]trim=duration=6[v];[0:a]atrim=duration=6[a];[v][a][1:v][1:a]concat=2:1:1'"
        " -t 40 -c:v mpeg2video -q:v 4 -c:a mp2");
    auto datagrams = toDatagrams(readBytes(clip));
    GetParam().inflict(datagrams, 3s);

    writeChannels({{"Live", "udp://@239.1.1.1:1234"}});
    launch();
    // Sending starts only once the player is up, so it does not miss the beginning.
    ASSERT_TRUE(captionHas("Live"));
    const Sender sender("239.1.1.1:1234", std::move(datagrams));
    EXPECT_TRUE(showsCard(kCyan));
    EXPECT_TRUE(sounds(550, 660));
    EXPECT_TRUE(pictureMoves());
}

// Test names come from the faults, which therefore need unique names of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Faults, Recovery, testing::ValuesIn(kFaults),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace ombrix::test
