#include <csignal>

#include "e2e/dialog_viewer.h"
#include "pipeline/core/locked_string.h"

namespace ombrix::test {
namespace {

using testing::HasSubstr;

class Tray : public DialogTest {
protected:
    /// Judged by the inside of the first item's box: light, with or without a dark mark.
    bool firstItemIsChecked(const Rect& menu, bool expected) const {
        return eventually([&] {
            bool light = false, dark = false;
            for (int i = 0; i < 64; ++i) {
                const Colour seen = desktop.pixel(menu.x + 10 + i % 8, menu.y + 12 + i / 8);
                (seen.green > 128 ? light : dark) = true;
            }
            return light && dark == expected;
        });
    }
};

TEST_F(Tray, MutesRecordsAndExits) {
    watchLive();
    startTray();  // later than the player, as when both start with the desktop
    const Rect menu = openTrayMenu();
    EXPECT_TRUE(firstItemIsChecked(menu, false));
    EXPECT_TRUE(pictureMoves());
    desktop.run(formatText("xdotool mousemove %d %d click 1", menu.x + 60, menu.y + 16));
    EXPECT_TRUE(captionHas("Volume 0%"));
    EXPECT_TRUE(sounds(440, 880, 0));
    EXPECT_TRUE(firstItemIsChecked(openTrayMenu(), true));
    desktop.run("xdotool key m");
    EXPECT_TRUE(sounds(440, 880));

    chooseInTray("r");
    EXPECT_TRUE(captionHas(" [Recording]"));
    chooseInTray("x");
    pressIn(kRecordingQuestion, "alt+n");
    ASSERT_TRUE(closes(kRecordingQuestion));
    EXPECT_TRUE(pictureMoves());
    chooseInTray("x");
    pressIn(kRecordingQuestion, "alt+y");
    EXPECT_EQ(player->waitForExit(), 0);
    EXPECT_THAT(recordings(), testing::ElementsAre(testing::EndsWith(" - 1 Live.ts")));
}

TEST_F(Tray, ReachesTheWindowTheDialogsAndTheAboutBox) {
    startTray();
    watchFile();
    chooseInTray("a");
    ASSERT_TRUE(opens("About Ombrix"));
    desktop.run("xdotool windowmove " + dialog("About Ombrix") + " 0 0");
    EXPECT_TRUE(pictureMoves());
    for (const auto& [keys, title] : {std::pair{"l", "Channel List"},
                                      {"End Up Up Up Return", "Stream Info"},
                                      {"End Up Up Return", "Settings"}}) {
        chooseInTray(keys);
        EXPECT_TRUE(opens(title));
    }
    chooseInTray("l");
    EXPECT_TRUE(closes("Channel List"));

    chooseInTray("Home Down Down Return");
    EXPECT_TRUE(eventually(
        [&] { return countOf(desktop.run("xprop _NET_WM_STATE -id " + window()), "ABOVE"); }));
    chooseInTray("Home Down Down Down Down Return");
    chooseInTray("s");
    EXPECT_TRUE(captionHas(" [Channel Surfing]"));
    // Held as long as a viewer holds a key, so that the window is remade with the letter down.
    openTrayMenu();
    desktop.run("xdotool keydown f sleep 0.3 keyup f");
    EXPECT_TRUE(windowSizeIs(1280, 1024));
    const std::string settings = quitAndReadSettings();
    EXPECT_THAT(settings, HasSubstr("ppenabled=1"));
    // The letter that chose it was the menu's, and did not turn it off again.
    EXPECT_THAT(settings, HasSubstr("fullscreen=1"));
}

TEST_F(Tray, ASilentPlayersMenuBeginsAtRecordingAndDoesNotHoldUpAQuit) {
    startTray();
    writeChannels({{"Live", "udp://@239.1.1.1:1234"}});
    launch({"--silent"});
    chooseInTray("Home Return");
    EXPECT_TRUE(logged("Recording to "));
    EXPECT_TRUE(firstItemIsChecked(openTrayMenu(), true));
    player->signal(SIGINT);
    EXPECT_EQ(player->waitForExit(), 0);
}

}  // namespace
}  // namespace ombrix::test
