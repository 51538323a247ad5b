/*
 * Sends a stream to a multicast group and checks what the player writes to disk from it. Where a
 * finite stream is sent, the file must equal it byte for byte; elsewhere the caption, the log and
 * the directory's contents tell whether a recording runs. A player has to be listening before such
 * a stream is sent, because datagrams without a receiver are lost.
 */
#include <csignal>

#include "e2e/viewer.h"
#include "support/network.h"

namespace ombrix::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing::MatchesRegex;

const std::string kGroup = "239.1.1.1:1234";

using SilentRecording = PlayerTest;
using Recording = ViewerTest;

TEST_F(SilentRecording, IsCompleteAfterEitherSignal) {
    const Bytes stream = readBytes(TestCard{.seconds = 1}.path());
    writeChannels({{"News", "udp://@" + kGroup}});
    for (const int signal : {SIGINT, SIGTERM}) {
        // The signal's number names the file, so the two rounds don't share one.
        const std::string file = directory / (std::to_string(signal) + ".ts");
        launch({"--silent", "--file", file});
        ASSERT_TRUE(logged("Recording to " + file));
        // Made after the player reports the recording: a datagram missed at the start would keep
        // the file from ever reaching the full size.
        const Sender sender(kGroup, toDatagrams(stream, true));
        // The file is complete before the signal, and compared again after the exit, so the ending
        // may neither add nor lose a byte.
        ASSERT_TRUE(eventually([&] { return std::filesystem::file_size(file) == stream.size(); }));
        player->signal(signal);
        EXPECT_EQ(player->waitForExit(), 0);
        EXPECT_EQ(readBytes(file), stream);
        EXPECT_EQ(countOf(log(), "mpeg_decoder"), 0);
    }
}

TEST_F(Recording, EndsCompleteAtASignalWithoutAQuestion) {
    const Bytes stream = readBytes(TestCard{.seconds = 1}.path());
    writeChannels({{"News", "udp://@" + kGroup}});
    launch({"--file", "tape.ts"});
    ASSERT_TRUE(captionHas(" [Recording]"));
    const Sender sender(kGroup, toDatagrams(stream, true));
    ASSERT_TRUE(
        eventually([&] { return readBytes(directory / "tape.ts").size() == stream.size(); }));
    player->signal(SIGTERM);
    EXPECT_EQ(player->waitForExit(), 0);
    EXPECT_EQ(readBytes(directory / "tape.ts"), stream);
}

TEST_F(Recording, StaysInsideItsDirectoryAndPlaysBack) {
    std::filesystem::create_directory(directory / "tapes");
    writeFile(directory / "ombrix.ini", "[output]\nrecordingdir=tapes\n");
    // Each slash turns into an underscore, so "/../News" ends as "_.._News" in the file name and
    // can't lead out of tapes.
    writeChannels({{"/../News", "udp://@" + kGroup}});
    {
        // The sender lives to the end of this block, so the playback below has nothing but the
        // file.
        const Sender sender(kGroup, toDatagrams(readBytes(TestCard{}.path())));
        launch();
        press("shift+r");
        EXPECT_TRUE(captionHas(" [Recording]"));
        for (int seconds = 0; seconds < 4; ++seconds) ASSERT_TRUE(pictureMoves());
        press("shift+r");
        EXPECT_TRUE(captionLacks("Recording"));
    }
    ASSERT_THAT(recordings("tapes"),
                ElementsAre(MatchesRegex("[0-9]{8} [0-9]{6} - 1 _.._News.ts")));

    writeChannels({{"Tape", "tapes/" + recordings("tapes")[0]}});
    launch();
    EXPECT_TRUE(logged("Set channel to 1:Tape"));
    EXPECT_TRUE(sounds(440, 880));
    EXPECT_TRUE(showsCard(kRed));
}

TEST_F(Recording, IsNotClaimedWhenNothingIsRecorded) {
    writeFile(directory / "ombrix.ini", "[output]\nrecordingdir=missing\n");
    writeChannels(
        {{"File", TestCard{}.path()}, {"Bad", "udp://nothing"}, {"Live", "udp://" + kGroup}});
    launch({"-fi", "first.ts"});
    EXPECT_TRUE(captionLacks("Recording"));
    // One attempt on each channel: a file, an address that isn't valid, and a live stream whose
    // recording directory doesn't exist.
    press("shift+r Up shift+r Up shift+r");
    EXPECT_TRUE(logged("Channel: Cannot record", 2));
    EXPECT_TRUE(logged("udpSource: Error opening file missing/"));
    EXPECT_TRUE(captionLacks("Recording"));
    EXPECT_THAT(recordings(), IsEmpty());
}

TEST_F(Recording, EndsAtAFullDiskAndThePictureGoesOn) {
    writeChannels({{"News", "udp://@" + kGroup}});
    launch({"-fi", "tape.ts"});
    ASSERT_TRUE(captionHas(" [Recording]"));
    // The limit of 100000 bytes plays the part of a full disk and is set on the running process,
    // before there is anything to write. Writing past it also raises SIGXFSZ, which by default
    // ends a process.
    shell("prlimit --fsize=100000 --pid " + std::to_string(player->id()));
    const Sender sender(kGroup, toDatagrams(readBytes(TestCard{}.path())));
    EXPECT_TRUE(logged("udpSource: Error writing file tape.ts"));
    EXPECT_TRUE(captionLacks("Recording"));
    EXPECT_TRUE(pictureMoves());
}

}  // namespace
}  // namespace ombrix::test
