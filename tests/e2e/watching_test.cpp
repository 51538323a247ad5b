/*
 * Plays test cards in the real player, works it by key and mouse, and checks the picture, window,
 * caption and sound that follow. Input is only sent, not acknowledged, so a test waits for one
 * effect before it relies on it for the next step. Most tests begin with watchNews, which leaves
 * News playing as channel 1 of two; the others write their own list. Settings files, environment
 * and senders are prepared before the launch.
 */
#include "e2e/viewer.h"
#include "support/network.h"

namespace ombrix::test {
namespace {

// The default card: the tests expect it red, 768x576 in the window, with tones of 440 and 880 Hz.
const TestCard kNews;
// Unlike News in colour, shape and tones, so that a wrong channel shows in any of these checks.
// Its window is expected at 1024x576, as 576 * 16 / 9 = 1024.
const TestCard kFilm{.colour = kMagenta,
                     .video = kH264,
                     .audio = kAc3,
                     .size = "640x360",
                     .aspect = "16:9",
                     .leftHz = 550,
                     .rightHz = 660};

class Watching : public ViewerTest {
protected:
    // Waits for the card so that there is a window to send input to. The assertion leaves only
    // this helper, not the test that called it.
    void watchNews(const Arguments& arguments = {}) {
        writeChannels({{"News", kNews.path()}, {"Film", kFilm.path()}});
        launch(arguments);
        ASSERT_TRUE(showsCard(kRed));
    }
};

TEST_F(Watching, FileAndMulticastChannelsShowTheirColoursWithSound) {
    // The addresses come with and without the @, and the last name has its é as the single byte
    // E9.
    writeChannels({{"News", kNews.path()},
                   {"Film", "rtp://@239.1.1.2:1234"},
                   {"Caf\xE9", "udp://239.1.1.3:1234"}});
    // Both senders are running before the player starts and live to the end of the test, so a
    // group has data whenever it is joined.
    const Sender film("239.1.1.2:1234", toDatagrams(readBytes(kFilm.path()), true));
    const Sender news("239.1.1.3:1234", toDatagrams(readBytes(kNews.path())));
    launch();
    EXPECT_TRUE(showsCard(kRed));
    EXPECT_TRUE(windowSizeIs(768, 576));
    EXPECT_TRUE(sounds(440, 880));
    EXPECT_TRUE(captionHas("Ombrix - Channel 1: News, Volume 100% [S], AR: auto, Weave\n"));

    press("Up");
    EXPECT_TRUE(showsCard(kMagenta));
    EXPECT_TRUE(windowSizeIs(1024, 576));
    EXPECT_TRUE(pictureMoves());
    EXPECT_TRUE(sounds(550, 660));

    press("Up");
    // The byte E9 from the list must arrive in the caption as UTF-8.
    EXPECT_TRUE(captionHas("Channel 3: Café,"));
    EXPECT_TRUE(showsCard(kRed));
    EXPECT_TRUE(sounds(440, 880));
}

TEST_F(Watching, TheWindowIsNamedAfterEveryChannelWhateverItsLetters) {
    // The dash is not in Latin-1, and ñ together with Greek letters fits no single ISO 8859 set,
    // so these names need real Unicode.
    const std::string dashed = "a \u2013 b";
    const std::string mixed =
        "\u00d1and\u00fa \u2013 \u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac";
    writeChannels({{"News", kNews.path()}, {dashed, kNews.path()}, {mixed, kNews.path()}});
    launch();
    const auto named = [&](const std::string& text) {
        return eventually([&] {
            const std::string id = window();
            // Asks for the UTF-8 name property itself, where captionHas goes by what xdotool makes
            // of the name.
            const std::string name =
                id.empty() ? "" : desktop.run("xprop -notype _NET_WM_NAME -id " + id);
            return name.find(text) != name.npos;
        });
    };
    ASSERT_TRUE(named("Channel 1: News,"));
    press("Up");
    EXPECT_TRUE(named("Channel 2: " + dashed + ", Volume 100%"));
    press("Left");
    EXPECT_TRUE(named("Channel 2: " + dashed + ", Volume 95%"));
    press("Up");
    EXPECT_TRUE(named("Channel 3: " + mixed + ", Volume 95%"));
}

TEST_F(Watching, AChannelThatCannotPlaySaysWhyUntilAnotherIsChosen) {
    writeFile(directory / "list.ts", "#EXTM3U\n");
    // One channel for each reason: no such file, a file that is only text, and an address that is
    // not a multicast group. News at the end shows that the reason goes away.
    writeChannels({{"Gone", "gone.ts"},
                   {"Text", "list.ts"},
                   {"Elsewhere", "udp://@127.0.0.1:1234"},
                   {"News", kNews.path()}});
    launch();
    EXPECT_TRUE(captionHas(
        "Channel 1: Gone, Volume 100% [M], AR: auto, Weave [cannot play: file not found]\n"));
    press("Up");
    EXPECT_TRUE(
        captionHas("Channel 2: Text, Volume 100% [M], AR: auto, Weave [cannot play: not a "
                   "transport stream]\n"));
    press("Up");
    EXPECT_TRUE(
        captionHas("Channel 3: Elsewhere, Volume 100% [M], AR: auto, Weave [cannot play: cannot "
                   "join the group]\n"));
    press("Up");
    EXPECT_TRUE(captionHas("Channel 4: News, Volume 100% [S], AR: auto, Weave\n"));
    EXPECT_TRUE(showsCard(kRed));

    // Starts a second player, again on channel 1, whose caption under -w has no place for the
    // reason.
    launch({"-w"});
    ASSERT_TRUE(captionHas("Dezidav DudOrurIVI"));
    // Awaited before the caption is checked, since the text is also lacking before the player has
    // tried the file.
    EXPECT_TRUE(logged("fileSource: Error opening gone.ts"));
    EXPECT_TRUE(captionLacks("cannot play"));
}

TEST_F(Watching, KeysWheelAndTypedNumbersSwitchChannels) {
    // Film is the twelfth and the only one that is not red.
    std::vector<Channel> channels(11, {"News", kNews.path()});
    channels.push_back({"Film", kFilm.path()});
    writeChannels(channels);
    launch();
    // Each step starts from the channel before it: Down from 1 wraps to 12 and Up wraps back. From
    // 6, ctrl+BackSpace returns to 7, the channel watched before; BackSpace alone leaves it there,
    // so Up gives 8.
    const std::pair<const char*, int> steps[] = {
        {"Down", 12},          {"Up", 1},          {"Page_Up", 2}, {"7", 7}, {"Page_Down", 6},
        {"ctrl+BackSpace", 7}, {"BackSpace Up", 8}};
    for (const auto& [keys, channel] : steps) {
        press(keys);
        ASSERT_TRUE(captionHas("Channel " + std::to_string(channel) + ":")) << keys;
    }
    mouse("click 4");
    EXPECT_TRUE(captionHas("Channel 9:"));
    mouse("click 5 click 5");
    EXPECT_TRUE(captionHas("Channel 7:"));
    // The two digits must be taken as one number: channels 1 and 2 are both News, and only 12 is
    // magenta.
    press("1 2");
    EXPECT_TRUE(showsCard(kMagenta));
}

TEST_F(Watching, SurfingStepsThroughTheChannels) {
    // Written before the launch, so that the player finds it when it starts.
    writeFile(directory / "ombrix.ini", "[general]\nchannelsurfingdelay=300\n");
    watchNews();
    press("shift+s");
    EXPECT_TRUE(captionHas(" [Channel Surfing]"));
    // With two channels, a second switch to Film means that surfing went round by way of News.
    EXPECT_TRUE(logged("Set channel to 2:Film", 2));
    press("shift+s");
    EXPECT_TRUE(captionLacks("Surfing"));
}

TEST_F(Watching, AspectKeyReshapesAndCropsThePicture) {
    watchNews();
    struct Step {
        const char* text;
        int width;
        Colour top;
    };
    // One key press per entry, the fifth coming back to auto. The height stays 576, so 16:10 gives
    // 921.6, cut to 921. A crop takes the yellow rim off the top, where red then shows, but leaves
    // the one on the right.
    for (const auto& [text, width, top] : {Step{"AR: 16:9", 1024, kYellow},
                                           {"AR: crop to 16:9", 1024, kRed},
                                           {"AR: crop to 16:10", 921, kRed},
                                           {"AR: 4:3", 768, kYellow},
                                           {"AR: auto", 768, kYellow}}) {
        press("a");
        EXPECT_TRUE(captionHas(text));
        EXPECT_TRUE(windowSizeIs(width, 576)) << text;
        EXPECT_TRUE(showsAt(100, 2, top)) << text;
        EXPECT_TRUE(showsAt(width - 2, 100, kYellow)) << text;
    }
}

TEST_F(Watching, CropCutsTheRimAndTheOffsetMovesWithinIt) {
    watchNews();
    press("--repeat 18 o");
    // Near two opposite corners the rim is gone and the quarters' own colours reach the edge.
    EXPECT_TRUE(showsAt(1, 1, kRed));
    EXPECT_TRUE(showsAt(766, 574, kWhite));
    // Moves the cut so that the top rim is back in view while the left one stays cut off; the
    // other direction then brings up the bottom rim.
    press("--repeat 30 p");
    EXPECT_TRUE(showsAt(100, 10, kYellow));
    EXPECT_TRUE(showsAt(1, 100, kRed));
    press("--repeat 40 shift+p");
    EXPECT_TRUE(showsAt(100, 566, kYellow));
    // Two presses more than it took to crop, so the crop must stop at nothing. The whole card then
    // fills the window whatever the offset.
    press("--repeat 20 shift+o");
    EXPECT_TRUE(showsCard(kRed));
}

TEST_F(Watching, DeinterlacersTreatTheTwoFieldsAsNamed) {
    writeChannels({{"Comb", combClip()}});
    launch();
    const Colour light{255, 255, 255}, grey{127, 127, 127};
    // Looks at two neighbouring lines, one from each field of the clip: light on even lines, black
    // on odd ones.
    const auto linesAre = [&](Colour even, Colour odd) {
        return showsAt(99, 100, even) && showsAt(99, 101, odd);
    };
    EXPECT_TRUE(linesAre(light, kBlack));
    // Discard shows the light field on both lines; the other two mix them to (255 + 0) / 2, or
    // 127.
    for (const auto& [name, colour] :
         {std::pair{"Discard", light}, {"Mean", grey}, {"Blend", grey}}) {
        press("space");
        EXPECT_TRUE(captionHas(name));
        EXPECT_TRUE(linesAre(colour, colour)) << name;
    }
    // The fourth press comes round to the untouched fields.
    press("space");
    EXPECT_TRUE(linesAre(light, kBlack));

    // The same mixing asked for on the command line, which ctrl+p then switches off.
    launch({"-pp", "lb"});
    EXPECT_TRUE(linesAre(grey, grey));
    press("ctrl+p");
    EXPECT_TRUE(linesAre(light, kBlack));
}

TEST_F(Watching, VolumeMuteAndAudioChannelAreHeard) {
    watchNews();
    // Must do nothing at 100%: ten steps of 5% down then end at 50%, where a volume gone up to
    // 105% would end at 55%.
    press("Right");
    press("--repeat 10 Left");
    EXPECT_TRUE(captionHas("Volume 50% [S]"));
    EXPECT_TRUE(sounds(440, 880, 0.5));
    press("m");
    EXPECT_TRUE(captionHas("Volume 0%"));
    EXPECT_TRUE(sounds(440, 880, 0));
    // With the right button held the wheel changes the volume, not the channel: five steps up from
    // the muted 0% give 25%.
    mouse("mousedown 3 click --repeat 5 --delay 10 4 mouseup 3");
    EXPECT_TRUE(sounds(440, 880, 0.25));
    // Muting and unmuting brings back the 50% from before the first mute, not the wheel's 25%. The
    // s then puts the left tone on both sides, and the next one the right tone.
    press("m m s");
    EXPECT_TRUE(captionHas("Channel 1: News, Volume 50% [L]"));
    EXPECT_TRUE(sounds(440, 440, 0.5));
    press("s");
    EXPECT_TRUE(sounds(880, 880, 0.5));
}

TEST_F(Watching, FullScreenCoversTheMonitorAndComesBackToTheSamePlace) {
    watchNews();
    // It runs on sdl12-compat too, which must then be what the player loaded.
    ASSERT_EQ(loadedSdl(), std::filesystem::canonical(meantSdl()));
    const Rect before = *windowArea();
    mouse("mousedown 1");
    // Until the player has seen the button go down, it has no point to drag from.
    ASSERT_TRUE(eventually([&] {
        desktop.run("xdotool mousemove_relative 3 2");
        return windowArea() != before;
    }));
    desktop.run("xdotool mouseup 1");
    // Sent after the button's release, so once the caption shows it, the moves before it have been
    // handled and the window's place is final.
    press("m");
    ASSERT_TRUE(captionHas("Volume 0%"));
    const Rect dragged = *windowArea();
    // The number of steps is unknown, but each was 3 across and 2 down: four of them give 12 and
    // 8, and 12 * 2 = 8 * 3.
    EXPECT_EQ((dragged.x - before.x) * 2, (dragged.y - before.y) * 3);

    press("f");
    // 1280 wide at 4:3 is 960 high, which leaves (1024 - 960) / 2 = 32 above; Film at 16:9 is 720
    // high and leaves 152.
    EXPECT_TRUE(showsCard(kRed, Rect{0, 32, 1280, 960}));
    EXPECT_EQ(windowArea(), Desktop::kScreen);
    EXPECT_TRUE(isOnTop(true));
    press("Up");
    EXPECT_TRUE(showsCard(kMagenta, Rect{0, 152, 1280, 720}));

    mouse("click --repeat 2 --delay 1 1");
    // The window has its old 768x576 again although the channel changed in full screen, so Film is
    // 432 high with 72 black lines above and below.
    EXPECT_TRUE(showsCard(kMagenta, Rect{0, 72, 768, 432}));
    EXPECT_EQ(windowArea(), dragged);
    EXPECT_TRUE(isOnTop(false));
}

// Once the window has caught up with the pointer, the pointer's next step leaves it where it was
// in the window: the window follows it all the same.
TEST_F(Watching, TheWindowFollowsEveryStepOfADrag) {
    constexpr int kStep = 40;
    const auto step = [&] {
        desktop.run("xdotool mousemove_relative " + std::to_string(kStep) + " 0");
    };
    const auto reaches = [&](auto there) {
        return eventually([&] { return there(windowArea().value_or(Rect{}).x); });
    };
    watchNews();
    mouse("mousedown 1");
    const Rect before = *windowArea();
    // Until the player has seen the button go down, it has no point to drag from.
    ASSERT_TRUE(eventually([&] {
        desktop.run("xdotool mousemove_relative 1 0");
        return windowArea() != before;
    }));
    // It may be a few of those steps behind still; once it has come so far, it has caught up.
    const int started = windowArea()->x;
    step();
    // At least, not exactly: one-pixel steps still under way may add to the 40.
    ASSERT_TRUE(reaches([&](int x) { return x >= started + kStep; }));
    const int caughtUp = windowArea()->x;
    for (int more = 1; more <= 2; ++more) {
        SCOPED_TRACE("step " + std::to_string(1 + more));
        step();
        // Exact from here on, as nothing else is under way: 40 and then 80 beyond the place where
        // it caught up.
        ASSERT_TRUE(reaches([&](int x) { return x == caughtUp + more * kStep; }));
    }
    desktop.run("xdotool mouseup 1");
}

// As the window is made anew: the keys come while SDL remakes it and reads the keyboard's state,
// and while the window manager has given the focus to the window under the pointer.
TEST_F(Watching, KeysTypedRightAfterAFullScreenToggleAreNotLost) {
    // Before the keys were kept, about one key in three typed right after F was lost on SDL 1.2.15.
    // A key typed in the moment that the window manager hands the focus back to the window made
    // anew can still go to another window, about one in fifty on an idle machine: so a loss or two
    // in twenty-one is borne, seven are not.
    constexpr int kRounds = 20;
    constexpr int kLossesBorne = 2;
    // A key that came through shows within this, however loaded the machine.
    constexpr auto kKeyShowsWithin = std::chrono::seconds(5);
    watchNews();
    // Without commands this just puts the pointer over the window.
    mouse("");
    int lost = 0;
    bool muted = false;
    for (int round = 1; round <= kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // One xdotool call for both keys, so that m comes without waiting for the window to be
        // remade.
        press("f m");
        // Odd rounds enter full screen and even ones leave it. Awaiting the size keeps one round's
        // toggle out of the next.
        ASSERT_TRUE(round % 2 == 1 ? windowSizeIs(1280, 1024) : windowSizeIs(768, 576));
        const std::string nowShown = muted ? "Volume 100%" : "Volume 0%";
        const auto shown = [&] {
            return desktop.run("xdotool getwindowname " + window()).find(nowShown) !=
                   std::string::npos;
        };
        if (eventually(shown, kKeyShowsWithin)) {
            // Turned over only when the key arrived. After a lost one the player's mute is as it
            // was, so the next round awaits the same caption again.
            muted = !muted;
        } else {
            ++lost;
        }
    }
    // The twenty-first key. If Escape is lost it is counted and pressed again, as the player must
    // still be brought to exit.
    press("f Escape");
    if (!eventually([&] { return player->exitCode().has_value(); }, kKeyShowsWithin)) {
        ++lost;
        press("Escape");
    }
    EXPECT_EQ(player->waitForExit(), 0);
    EXPECT_LE(lost, kLossesBorne);
}

TEST_F(Watching, KeepsItsPlaceThroughFullScreenAndTheResizesOfChannelChanges) {
    watchNews();
    desktop.run("xdotool windowmove " + window() + " 100 100");  // room to grow on the right
    // Does not insist on exactly 100. Anything below 200 will do, since 199 + 1024 still fits into
    // the 1280 of the screen.
    ASSERT_TRUE(eventually([&] { return windowArea().value_or(Rect{}).x < 200; }));
    const Rect before = *windowArea();
    press("f");
    ASSERT_TRUE(windowSizeIs(1280, 1024));
    press("f");
    ASSERT_TRUE(windowSizeIs(768, 576));
    // The size may be right before the place is, so the place is waited for as well.
    ASSERT_TRUE(eventually([&] { return windowArea() == before; }));
    // Up goes round the two channels, so the window grows, shrinks and grows again, each time from
    // the same corner.
    for (const auto& [width, channel] : {std::pair{1024, 2}, {768, 1}, {1024, 2}}) {
        press("Up");
        ASSERT_TRUE(captionHas("Channel " + std::to_string(channel) + ":"));
        ASSERT_TRUE(windowSizeIs(width, 576));
        EXPECT_EQ(windowArea(), (Rect{before.x, before.y, width, 576}));
    }
}

TEST_F(Watching, StaysOnTopAndFollowsAResize) {
    watchNews();
    mouse("click --repeat 2 --delay 1 3");
    EXPECT_TRUE(isOnTop(true));
    desktop.run("xdotool windowsize " + window() + " 800 300");
    // At 300 high the 4:3 card is 400 wide, with (800 - 400) / 2 = 200 black on each side.
    EXPECT_TRUE(showsCard(kRed, Rect{200, 0, 400, 300}));
    press("f");
    EXPECT_TRUE(windowSizeIs(1280, 1024));
    press("f");
    // Back to the size that was set by hand, not the card's own, and still on top.
    EXPECT_TRUE(windowSizeIs(800, 300));
    EXPECT_TRUE(isOnTop(true));
}

TEST_F(Watching, AnAbsurdAspectIsBoundedByTheScreen) {
    writeChannels(
        {{"Wide",
          TestCard{.video = kH264, .size = "640x360", .aspect = "30:1", .seconds = 30}.path()}});
    launch();
    EXPECT_TRUE(windowSizeIs(1280, 576));
    EXPECT_TRUE(showsAt(300, 280, kRed));
    EXPECT_TRUE(showsAt(300, 200, kBlack));
}

TEST_F(Watching, AMissingFileOrGroupGivesItsMessageAndTheNextChannelPlays) {
    writeChannels({{"Gone", "gone.ts"},
                   {"Unicast", "udp://192.0.2.1:1234"},
                   {"Off air", "udp://239.1.1.9:1234"},
                   {"News", kNews.path()}});
    launch();
    EXPECT_TRUE(logged("fileSource: Error opening gone.ts\n"));
    press("Up");
    EXPECT_TRUE(logged("udpSource: Error on IP_ADD_MEMBERSHIP: Winsock error 22\n"));
    // Passes through the group that nobody sends to, which must not hold up the change to News.
    press("Up Up");
    EXPECT_TRUE(showsCard(kRed));
}

TEST_F(Watching, PicturesNeedNoAudioDevice) {
    // Set before the launch, which hands the environment to the player.
    environment["PULSE_SERVER"] = "unix:/nowhere";
    watchNews();
    EXPECT_TRUE(logged("sdl_audio: Couldn't open audio: "));
    // Several rounds, to show that the picture keeps moving without sound and does not stop after
    // its first frames.
    for (int seconds = 0; seconds < 5; ++seconds) ASSERT_TRUE(pictureMoves());
}

}  // namespace
}  // namespace ombrix::test
