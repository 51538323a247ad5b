/*
 * Drives the channel list and the stream info dialog: choosing by keys and mouse, sorting, hiding,
 * and switching the audio stream. Results are read from the player's caption, picture and sound,
 * not from the dialogs themselves. Most steps depend on the row selected by the step before, so
 * their order cannot be changed freely.
 */
#include "e2e/dialog_viewer.h"

namespace ombrix::test {
namespace {

const std::string kChannelList = "Channel List";
const std::string kStreamInfo = "Stream Info";

using Lists = DialogTest;

TEST_F(Lists, EveryChannelCanBeChosenFromTheSortedList) {
    std::filesystem::create_symlink(TestCard{}.path(), directory / "red.ts");
    std::filesystem::create_symlink(TestCard{.colour = kCyan}.path(), directory / "nameless.ts");
    // The channels are 1 Zoo, 2 arts, 3 without a title and 4 Café. Only the third shows cyan, and
    // the é is a single Latin-1 byte that the caption must show properly.
    writeFile(directory / "channels.txt",
              "#EXTM3U\n#EXTINF:0,Zoo\nred.ts\n#EXTINF:0,arts\nred.ts\n"
              "nameless.ts\n#EXTINF:0,Caf\xE9\nred.ts\n");
    launch({"-c", "3"});
    press("l");
    pressIn(kChannelList, "Down Return");  // from the channel that plays
    EXPECT_TRUE(captionHas("Channel 4: Café"));
    EXPECT_TRUE(
        eventually([&] { return desktop.run("xdotool getactivewindow") == window() + "\n"; }));

    // Pixels within the dialog, which depend on its layout: two columns, the heading and the first
    // row.
    constexpr int kNumberX = 15, kNameX = 80, kHeadingY = 10, kFirstRowY = 36;
    clickIn(kChannelList, kNameX, kHeadingY);  // arts, Café, nameless.ts, Zoo
    clickIn(kChannelList, kNameX, kFirstRowY, 2);
    EXPECT_TRUE(captionHas("Channel 2: arts"));
    EXPECT_TRUE(
        eventually([&] { return desktop.run("xdotool getactivewindow") == window() + "\n"; }));
    EXPECT_TRUE(isAbovePlayer(kChannelList));
    // From arts, two rows down in the order by name is nameless.ts, which is channel 3.
    pressIn(kChannelList, "Down Down Return");
    EXPECT_TRUE(captionHas("Channel 3:"));
    EXPECT_TRUE(showsAt(100, 100, kCyan));

    // The first click on the number heading sorts upwards, with channel 1 on top, and the second
    // turns the order round, with channel 4 on top.
    for (const char* first : {"Channel 1: Zoo", "Channel 4: Café"}) {
        clickIn(kChannelList, kNumberX, kHeadingY);
        clickIn(kChannelList, kNameX, kFirstRowY, 2);
        EXPECT_TRUE(captionHas(first));
    }
    press("l");  // which the viewer sees
    EXPECT_TRUE(closes(kChannelList));
}

TEST_F(Lists, HideByTheirKeysAndCloseBoxesAndDoNotOpenInFullScreen) {
    watchFile();
    for (const auto& [title, key] : {std::pair{kChannelList, "l"}, {kStreamInfo, "i"}}) {
        // The first two act in the dialog, the third goes through the window manager, and the last
        // is pressed in the player.
        const std::function<void()> waysToHide[] = {
            [&, title = title, key = key] { pressIn(title, key); },
            [&, title = title] { pressIn(title, "Escape"); },
            [&, title = title] { desktop.run("wmctrl -i -c " + dialog(title)); },
            [&, key = key] { press(key); }};
        for (const auto& hide : waysToHide) {
            press(key);
            pressIn(title, "Down");
            // As a click on the player does, which leaves the dialog in sight.
            ASSERT_TRUE(eventually([&] { return desktop.activate(window()); }));
            EXPECT_TRUE(isAbovePlayer(title));
            hide();
            ASSERT_TRUE(closes(title));
        }
    }
    press("f");
    ASSERT_TRUE(windowSizeIs(1280, 1024));
    press("l i c");
    // Settings has the last of the three keys. Once it is open the two before it have had their
    // turn, so a single look for the lists is enough.
    ASSERT_TRUE(opens("Settings"));
    EXPECT_FALSE(isOpen(kChannelList) || isOpen(kStreamInfo));
    EXPECT_TRUE(isInFront("Settings"));
}

TEST_F(Lists, StreamInfoSwitchesTheAudioStream) {
    const TestCard other{.audio = kAc3, .leftHz = 550, .rightHz = 660};
    // Everything from the first file comes first, then only the sound of the other, so the 550 and
    // 660 Hz stream is the last one.
    writeChannels({{"Two languages", ffmpegOutput("-i " + TestCard{}.path() + " -i " +
                                                  other.path() + " -map 0 -map 1:a -c copy")}});
    launch();
    ASSERT_TRUE(sounds(440, 880));
    press("i");
    // End selects that last stream; Up then goes back to the one before it.
    pressIn(kStreamInfo, "End Return");
    EXPECT_TRUE(sounds(550, 660));
    pressIn(kStreamInfo, "Up Return");
    EXPECT_TRUE(sounds(440, 880));
}

}  // namespace
}  // namespace ombrix::test
