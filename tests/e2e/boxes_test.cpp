/*
 * Works the player's boxes, file selector and tray menu with simulated keys, and checks that they
 * come in front, close again and leave playback and recording as they should be. Each test starts
 * a player through launch, watchFile or watchLive, sends keys, then judges by window titles, the
 * picture, the log and the exit code. Checks such as opens and closes wait for their condition, so
 * they also hold back the next key until the window is ready for it.
 */
#include <csignal>

#include "e2e/dialog_viewer.h"

namespace ombrix::test {
namespace {

using Boxes = DialogTest;

// No channel list is written before either launch. Both ways out, Return and a signal, must give
// exit code 1, unlike a signal during playback, which gives 0.
TEST_F(Boxes, AMissingListIsReportedUntilOkOrASignal) {
    launch();
    pressIn("Error", "Return");
    EXPECT_EQ(player->waitForExit(), 1);
    ASSERT_TRUE(closes("Error"));

    launch();
    ASSERT_TRUE(opens("Error"));
    player->signal(SIGTERM);
    EXPECT_EQ(player->waitForExit(), 1);
}

TEST_F(Boxes, AChosenFilePlaysAndACancelledSelectorChangesNothing) {
    std::filesystem::create_symlink(TestCard{.colour = kCyan}.path(), directory / "sport.ts");
    watchFile();
    press("ctrl+o");
    pressIn("Choose file", "Escape");
    ASSERT_TRUE(closes("Choose file"));
    press("ctrl+o");
    choosePath("Choose file", directory / "sport.ts");
    EXPECT_TRUE(showsCard(kCyan));
    EXPECT_TRUE(captionHas("Channel 0: " + directory / "sport.ts"));
    // The one closing belongs to the file that was chosen; the cancelled selector must not have
    // added another.
    EXPECT_EQ(countOf(log(), "Channel closed"), 1);
}

TEST_F(Boxes, ChangingTheChannelAsksBeforeItEndsARecording) {
    watchLive({"-fi", "tape.ts"});
    press("Up");
    pressIn(kRecordingQuestion, "alt+n");
    ASSERT_TRUE(closes(kRecordingQuestion));
    // The volume in the caption shows that the player has the keys again after the refusal, and is
    // still on channel 1.
    press("m");
    EXPECT_TRUE(captionHas("1: Live, Volume 0% [S], AR: auto, Weave [Recording]"));
    press("Up");
    pressIn(kRecordingQuestion, "alt+y");
    EXPECT_TRUE(showsCard(kCyan));
    EXPECT_TRUE(captionLacks("Recording"));
}

// Escape is the viewer's way out of a question: it changes nothing, here as anywhere.
TEST_F(Boxes, TheRecordingQuestionIsInFrontOfAFullScreenPlayerAndEscapeKeepsAll) {
    watchLive();
    press("f");
    ASSERT_TRUE(windowSizeIs(1280, 1024));
    press("shift+r");
    ASSERT_TRUE(captionHas(" [Recording]"));
    const auto recorded = [&] {
        return std::filesystem::file_size(directory / recordings().at(0));
    };
    for (const std::string asking : {"Escape", "Up"}) {
        SCOPED_TRACE(asking);
        press(asking);
        ASSERT_TRUE(isInFront(kRecordingQuestion));
        // Sent to whatever has the focus, not through pressIn, which would first activate the box
        // and so hide a lost focus.
        pressAnywhere("Escape");
        ASSERT_TRUE(closes(kRecordingQuestion));
        // The key m toggles the sound: the first pass mutes it to 0% and the second brings back
        // 100%, so a lost or doubled key shows.
        const std::string volume = asking == "Escape" ? "0%" : "100%";
        pressAnywhere("m");  // the player has the keys again
        EXPECT_TRUE(
            captionHas("Channel 1: Live, Volume " + volume + " [S], AR: auto, Weave [Recording]"));
        // A growing file proves that recording goes on, which the caption alone would not.
        const auto size = recorded();
        EXPECT_TRUE(eventually([&] { return recorded() > size; }));
    }
    // The one line is from the start; a second would mean that Up had changed the channel despite
    // Escape.
    EXPECT_EQ(countOf(log(), "Set channel to"), 1);
    EXPECT_EQ(countOf(log(), "Ending"), 0);
}

TEST_F(Boxes, APlayerKeptOnTopHasItsBoxesAndDialogsInFront) {
    startTray();
    watchLive();
    mouse("click --repeat 2 --delay 1 3");
    ASSERT_TRUE(isOnTop(true));
    press("shift+r");
    ASSERT_TRUE(captionHas(" [Recording]"));
    struct Opening {
        std::function<void()> open;
        std::string title;
        std::string closingKey;
    };
    const Opening kOpenings[] = {
        {[&] { press("Up"); }, kRecordingQuestion, "Escape"},
        {[&] { chooseInTray("a"); }, "About Ombrix", "Escape"},
        {[&] { press("c"); }, "Settings", "alt+c"},
        {[&] { press("l"); }, "Channel List", "Escape"},
    };
    for (const auto& [open, title, closingKey] : kOpenings) {
        open();
        EXPECT_TRUE(isInFront(title));
        pressAnywhere(closingKey);
        EXPECT_TRUE(closes(title));
    }
    EXPECT_TRUE(captionHas("Channel 1: Live, Volume 100% [S], AR: auto, Weave [Recording]"));
}

TEST_F(Boxes, ASignalTakesAnOpenBoxAwayAndQuitsWithoutAQuestion) {
    for (const std::string keys : {"ctrl+o", "Up"}) {
        watchLive({"-fi", "tape.ts"});
        press(keys);
        const std::string box = keys == "Up" ? kRecordingQuestion : "Choose file";
        ASSERT_TRUE(opens(box));
        player->signal(SIGTERM);
        EXPECT_TRUE(closes(box));
        EXPECT_EQ(player->waitForExit(), 0) << keys;
        // A single look is enough, because the player has already exited.
        EXPECT_FALSE(isOpen(kRecordingQuestion));
        EXPECT_EQ(countOf(log(), "Set channel to"), 1);
    }
}

TEST_F(Boxes, QuittingWaitsForNothingThatIsOpenOrStarting) {
    // Each state is entered in a fresh player. The first does not wait for its three dialogs, so
    // the signal may come while they are still opening.
    const std::function<void()> kStates[] = {
        [&] { press("l i c"); },
        [&] {
            press("c");
            pressIn("Settings", "alt+b");
            ASSERT_TRUE(opens("Choose channel list file"));
        },
        [&] {
            startTray();
            chooseInTray("a");
            ASSERT_TRUE(opens("About Ombrix"));
            openTrayMenu();
        },
    };
    for (const auto& enterState : kStates) {
        watchFile();
        enterState();
        EXPECT_NE(quitAndReadSettings(), "");
        // Otherwise the next pass could read this pass's file and take it for its own.
        std::filesystem::remove(directory / "ombrix.ini");
        ASSERT_TRUE(closes("Ombrix - .*"));
    }
}

}  // namespace
}  // namespace ombrix::test
