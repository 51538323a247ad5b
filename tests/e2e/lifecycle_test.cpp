/*
 * Checks how the player starts and ends: usage text, failed starts, saved settings, signals, the
 * close box and the end of a file. The WithoutDisplay tests judge by exit code, output, log and
 * files alone, while the Lifecycle tests also look at the window on a desktop. The player is a
 * process of its own, so its environment, executable and files have to be in place before
 * launch().
 */
#include <csignal>

#include "e2e/viewer.h"

namespace ombrix::test {
namespace {

using testing::HasSubstr;
using testing::StartsWith;

using WithoutDisplay = PlayerTest;
using Lifecycle = ViewerTest;

TEST_F(WithoutDisplay, HelpPrintsTheUsageAndSaves) {
    launch({"--help"});
    EXPECT_EQ(player->waitForExit(), 0);
    EXPECT_THAT(output(), StartsWith("Ombrix version 0.20\n\nUsage:\n"));
    EXPECT_THAT(log(), StartsWith("Hello. Initializing SDL now..\n"));
    EXPECT_THAT(log(), testing::EndsWith("Main finish complete.\n"));
    EXPECT_THAT(readText(directory / "ombrix.ini"), HasSubstr("\nchannel=1\n"));
}

TEST_F(WithoutDisplay, PlayingFails) {
    writeChannels({{"News", "news.ts"}});
    launch();
    EXPECT_EQ(player->waitForExit(), 1);
    EXPECT_THAT(log(), HasSubstr("Can't init SDL video!"));
    // A failed start must leave no settings behind, whereas the run with --help does save them.
    EXPECT_FALSE(std::filesystem::exists(directory / "ombrix.ini"));
}

TEST_F(WithoutDisplay, AMissingListFails) {
    environment["CHANNELS"] = "lost.m3u";
    // Silent mode lets start-up get past the missing display, so that the list is what fails.
    launch({"-s"});
    EXPECT_EQ(player->waitForExit(), 1);
    EXPECT_THAT(log(), HasSubstr("Unable to open channels list file!  (Filename: 'lost.m3u')"));
}

TEST_F(WithoutDisplay, AnEndlessListOrConfigurationFileIsReadOnlyInPart) {
    // The configuration file read again turns silent mode off, so that start-up then fails.
    const std::tuple<Arguments, const char*, const char*> cases[] = {
        {{"-s", "-cl", "/dev/zero"},
         "Channel: File /dev/zero goes on beyond",
         "Unable to open channels list file!  (Filename: '/dev/zero')"},
        {{"-i", "/dev/zero"}, "Main: File /dev/zero goes on beyond", "Can't init SDL video!"},
    };
    for (const auto& [arguments, skipped, end] : cases) {
        launch(arguments);
        EXPECT_EQ(player->waitForExit(), 1);
        EXPECT_THAT(log(), HasSubstr(skipped));
        EXPECT_THAT(log(), HasSubstr(end));
    }
}

TEST_F(WithoutDisplay, TheUsersVideoDriverIsUsedAndAFailedOutputLeavesTheSound) {
    environment["SDL_VIDEODRIVER"] = "dummy";  // its 8-bit screen takes no overlay
    writeChannels({{"Short", TestCard{.seconds = 1}.path()}});
    // The option names another output, but the driver from the environment has to win.
    launch({"-o", "gdi"});
    EXPECT_TRUE(logged("Renderer: Overlay mode set failed: "));
    EXPECT_TRUE(logged("Main: Failed to create video surface!"));
    EXPECT_TRUE(logged("finish complete", 4));  // the file is played to its end
}

TEST_F(WithoutDisplay, TheCrashReporterIsLoadedFromBesideTheExecutableOnly) {
    const TempDir installation;
    executable = installation / "ombrix";
    std::filesystem::copy_file(OMBRIX_EXECUTABLE, executable);
    // The order matters. The first pass has the module only in the test's directory and must not
    // load it; the second adds a copy beside the executable, which must be loaded.
    for (const TempDir* place : std::initializer_list<const TempDir*>{&directory, &installation}) {
        std::filesystem::copy_file(OMBRIX_TELLTALE_MODULE, *place / "exchndl.dll");
        launch({"--help"});
        EXPECT_EQ(player->waitForExit(), 0);
        // The comparison gives 0 or 1, which is the expected count: none in the first pass,
        // exactly one in the second.
        EXPECT_EQ(countOf(log(), "telltale loaded"), place == &installation);
    }
}

TEST_F(Lifecycle, EscapeSavesTheSettingsForTheNextStart) {
    writeChannels({{"News", TestCard{}.path()}, {"Sport", TestCard{.colour = kCyan}.path()}});
    writeFile(directory / "ombrix.ini", "[general]\nrememberchannel=1\n");
    environment["SDL_VIDEODRIVER"] = "windib";
    launch();
    // Escape with shift must not quit, or the keys after it would find no player.
    press("shift+Escape Up space f");
    ASSERT_TRUE(windowSizeIs(1280, 1024));
    press("Escape");
    EXPECT_EQ(player->waitForExit(), 0);
    // The newlines on both sides keep a longer key ending in "channel", or a value such as 21,
    // from matching.
    EXPECT_THAT(readText(directory / "ombrix.ini"), HasSubstr("\nchannel=2\n"));

    launch();
    // Full screen is restored without a key. The 4:3 picture fills the width of 1280 and is 960
    // high, which leaves 64 of the 1024 lines, 32 above and 32 below.
    EXPECT_TRUE(showsCard(kCyan, Rect{0, 32, 1280, 960}));
    EXPECT_TRUE(captionHas("Channel 2: Sport, Volume 100% [S], AR: auto, Discard"));
    press("f");
    EXPECT_TRUE(windowSizeIs(768, 576));
}

TEST_F(Lifecycle, TheCloseBoxQuitsAndAKillLeavesTheScreenSaverAlone) {
    writeChannels({{"News", TestCard{}.path()}});
    const std::string settings = desktop.run("xset s 300 && xset q");
    launch({"-w"});
    EXPECT_TRUE(captionHas("Dezidav DudOrurIVI"));
    // A killed player cannot put anything back, so equal settings afterwards mean that it had not
    // left them changed while it ran.
    player->signal(SIGKILL);
    player->join();
    EXPECT_THAT(settings, HasSubstr("timeout:  300"));
    EXPECT_EQ(desktop.run("xset q"), settings);

    launch();
    ASSERT_TRUE(showsCard(kRed));
    // Asks the window manager to close the window, as its close box does, and so expects a normal
    // exit.
    desktop.run("wmctrl -i -c " + window());
    EXPECT_EQ(player->waitForExit(), 0);
}

TEST_F(Lifecycle, AShortFileIsPlayedToItsEnd) {
    writeChannels({{"Short", TestCard{.seconds = 2}.path()}});
    launch();
    EXPECT_TRUE(showsCard(kRed));
    EXPECT_TRUE(logged("finish complete", 3));
    EXPECT_TRUE(showsAt(100, 100, kBlack));
    // No exit code yet: the player stays open on a black picture after the file has ended.
    EXPECT_FALSE(player->exitCode());
}

}  // namespace
}  // namespace ombrix::test
