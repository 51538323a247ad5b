/*
 * Drives a Player without a window through keys, clicks, signals and deadlines, and checks the
 * channel, volume, caption, recording and quitting that result. Times are passed in as tick
 * counts, so no test has to wait. The fixture is itself the player's user interface: it notes each
 * question and answers with a flag that the test sets. The later tests need no player and cover
 * recording names, text conversion, the choice of a monitor, and SizeRequest, which decides
 * whether a size reported for the window replaces the one that was asked for.
 */
#include <gmock/gmock.h>

#include <csignal>

#include "app/channels.h"
#include "app/events.h"
#include "app/main_loop.h"
#include "app/quit.h"
#include "app/text.h"
#include "app/video_window.h"
#include "platform/process.h"
#include "support/files.h"
#include "support/headless_sdl.h"

namespace ombrix {

// GoogleTest finds this through the namespace of the type, so it has to stand in ombrix and not in
// the test namespace. Failures then show 1024x576 instead of raw bytes.
void PrintTo(const SizeRequest::Size& size, std::ostream* out) {
    *out << size.width << "x" << size.height;
}

}  // namespace ombrix

namespace ombrix::test {
namespace {

using testing::EndsWith;
using testing::HasSubstr;

/// A player without a window, on twelve channels that nobody sends.
class Playing : public testing::Test, protected UserInterface {
protected:
    // Settings and recordings are directed into the temporary directory, so a test that saves does
    // not leave files where it was started. Channel numbers count from 1 and entries from 0:
    // entries[1] is channel 2.
    Playing() {
        player.globalTimer = std::make_unique<Timer>(700);
        player.channelTable.entries.assign(12, {ChannelType::Network, "News", "239.1.1.1:1234"});
        player.options.inifile.assign(directory / "ombrix.ini");
        player.options.recordingdir.assign(directory.path().string());
    }

    // Questions pile up over the whole test, so an empty text at the end proves that nothing was
    // asked.
    bool ask(const std::string&, const std::string& question) override {
        questions += question;
        return answer;
    }

    void press(SDLKey key, Ticks now = 0, SDLMod modifiers = KMOD_NONE) {
        handleKeyDown(player, {.sym = key, .mod = modifiers}, now);
    }

    // Asking for the channel also carries out what is due at that time, so the order of these
    // calls matters.
    int channelAt(Ticks now) {
        serveDeadlines(player, now);
        return player.channelTable.current;
    }

    // Members are destroyed in reverse order. SDL and the directory stand before the player
    // because it may still use both while it is being destroyed.
    const HeadlessSdl sdl;
    TempDir directory;
    std::string questions;
    bool answer = false;
    Player player{*this};
};

TEST_F(Playing, ATypedNumberIsTakenAfterAPause) {
    // The wait counts from the last digit. The 2 comes 799 ms after the 1 and joins it; at 2599,
    // 800 ms after the 2, nothing has happened yet, and at 2600 channel 12 is set. Digits of the
    // keypad count like the others.
    press(SDLK_1, 1000);
    press(SDLK_KP2, 1799);
    EXPECT_EQ(channelAt(2599), 0);
    EXPECT_EQ(channelAt(2600), 12);

    press(SDLK_1, 3000);
    // Here the gap is 800 ms, and the outcome is channel 5, not 15.
    press(SDLK_5, 3800);
    EXPECT_EQ(channelAt(5000), 5);

    // A hundred digits are far more than an integer can hold; the number must be dropped without a
    // change of channel.
    for (int repeat = 0; repeat < 100; ++repeat) press(SDLK_1, 6000);
    EXPECT_EQ(channelAt(7000), 5);
}

TEST_F(Playing, SurfingGoesRoundAtItsPace) {
    setChannel(player, 11);
    press(SDLK_s, 0, KMOD_RSHIFT);
    // The start is read back from the player, since the times that follow depend on it; value()
    // throws if surfing has not begun. A step is due once more than 8000 ms have passed, so two
    // steps take 16002 ms, and channel 12 is followed by 1.
    const Ticks start = player.surfingStart.value();
    EXPECT_EQ(channelAt(start + 8000), 11);
    EXPECT_EQ(channelAt(start + 8001), 12);
    EXPECT_EQ(channelAt(start + 16002), 1);
}

TEST_F(Playing, AStartChannelThatIsNotInTheListIsNamedAndTheFirstPlaysInstead) {
    // 0 is what a quit saves while a file plays, with the channel remembered.
    for (const auto& [wanted, played] : {std::pair{12, 12}, {1, 1}, {0, 1}, {13, 1}, {-1, 1}}) {
        const CapturedLog log;
        player.options.channel = wanted;
        EXPECT_TRUE(setStartChannel(player));
        EXPECT_EQ(player.channelTable.current, played) << wanted;
        // The setting is corrected as well, so a later save does not carry the unusable number on.
        EXPECT_EQ(player.options.channel, played) << wanted;
        EXPECT_THAT(player.titleInfo.caption(),
                    HasSubstr("Channel " + std::to_string(played) + ": News, Volume"));
        EXPECT_EQ(countOf(log.text(), "] Main: "), wanted == played ? 0 : 1) << wanted;
        // Stands before the continue, so that the channel is closed in every pass.
        closeChannel(player);
        if (wanted == played) continue;
        EXPECT_THAT(log.text(),
                    HasSubstr("] Main: Start channel " + std::to_string(wanted) +
                              " is not a channel of channels.txt (1 to 12); 1 is used\n"));
    }
}

TEST_F(Playing, ARecordingIsEndedOnlyWithConsent) {
    setChannel(player, 1);
    toggleRecording(player);
    // The answer is still no, so the change is refused and the recording goes on.
    EXPECT_FALSE(setChannel(player, 2));
    EXPECT_THAT(questions,
                HasSubstr("changing the channel will stop it.\nDo you want to continue?"));
    // A request to quit travels through the timer. After a refusal the timer must be 0 again, or
    // the next round would find the same request there.
    player.options.timer = kQuitRequest;
    EXPECT_EQ(channelAt(50), 1);
    EXPECT_THAT(questions, HasSubstr("exiting the program will stop it."));
    EXPECT_EQ(player.options.timer, 0U);
    EXPECT_TRUE(player.source->isRecording());

    answer = true;
    EXPECT_TRUE(setChannel(player, 2));
    EXPECT_FALSE(player.options.recording || player.source->isRecording());
}

TEST_F(Playing, AQuitSignalEndsARecordingInOrderWithoutAsking) {
    platform::catchSignals();
    setChannel(player, 1);
    toggleRecording(player);
    std::raise(SIGTERM);
    // The signal has only been noted so far; the end comes from the event loop, where the settings
    // can still be saved. Had the player asked, the answer no would have kept it running.
    EXPECT_THROW(pollEvents(player), ProgramEnd);
    EXPECT_EQ(questions, "");
    EXPECT_TRUE(std::filesystem::exists(directory / "ombrix.ini"));
    // The handlers belong to the process and would outlive this test.
    for (const int signal : {SIGINT, SIGTERM}) std::signal(signal, SIG_DFL);
}

TEST_F(Playing, AnEmptyRecordingDirectoryIsTheWorkingOne) {
    // The recording goes to the working directory, so that is moved into the temporary one first.
    std::filesystem::current_path(directory.path());
    player.options.recordingdir.assign("");
    setChannel(player, 3);
    toggleRecording(player);
    EXPECT_THAT(player.options.recordfile.str(),
                testing::MatchesRegex("\\./[0-9 ]* - 3 News\\.ts"));
    closeChannel(player);
}

TEST_F(Playing, ARecordingDirectoryGetsASeparatorOnlyWhereItLacksOne) {
    std::filesystem::current_path(directory.path());
    std::filesystem::create_directory("tapes");
    setChannel(player, 3);
    // A backslash at the end counts as a separator, but one in the middle does not. The separator
    // is added to the setting itself and not just to the file name, which goes on with the year,
    // hence the 20.
    for (const auto& [given, used] : {std::pair{"tapes", "tapes/"},
                                      {"tapes/", "tapes/"},
                                      {"tapes\\", "tapes\\"},
                                      {"a\\b", "a\\b/"}}) {
        player.options.recordingdir.assign(given);
        toggleRecording(player);
        EXPECT_THAT(player.options.recordfile.str(), testing::StartsWith(std::string(used) + "20"))
            << given;
        EXPECT_EQ(player.options.recordingdir.str(), used);
        // Ends the recording, so that the next pass can begin one.
        toggleRecording(player);
    }
    closeChannel(player);
}

TEST_F(Playing, TheQuitTimerEndsWithoutSavingAndNeverEarly) {
    // 71583 minutes are 4294980000 ms, which is 12704 more than 32 bits can count. A deadline
    // wrapped to 12704 would end the program long before the greatest tick count tried here.
    player.options.timer = quitDeadline(0, 71583);  // just too many milliseconds for 32 bits
    EXPECT_NO_THROW(channelAt(UINT32_MAX));
    player.options.timer = quitDeadline(0, 1);
    // One minute is not over at 60000 but at 60001.
    EXPECT_NO_THROW(channelAt(60000));
    EXPECT_THROW(channelAt(60001), ProgramEnd);
    EXPECT_FALSE(std::filesystem::exists(directory / "ombrix.ini"));
}

TEST_F(Playing, TheVolumeStaysWithinItsRange) {
    for (const SDLKey key :
         {SDLK_RIGHT, SDLK_m, SDLK_s, SDLK_a, SDLK_o, SDLK_p, SDLK_f, SDLK_SPACE}) {
        press(key);  // nothing to act on in a silent run
    }
    player.audioState = std::make_unique<sdl_audio_state>(*player.globalTimer);
    // A step is 5%, so 25 of them would lead 25% past the end of the range. The comparisons are
    // exact: the level must be set to 0 and 1 and not just come near them.
    for (int i = 0; i < 25; ++i) press(SDLK_LEFT);
    EXPECT_EQ(player.audioState->volume, 0);
    handleButtonDown(player, SDL_BUTTON_RIGHT, 0);
    for (int i = 0; i < 25; ++i) handleButtonDown(player, SDL_BUTTON_WHEELUP, 0);
    EXPECT_EQ(player.audioState->volume, 1);
    press(SDLK_RIGHT);
    EXPECT_THAT(player.titleInfo.caption(), HasSubstr("Volume 5% [M]"));
}

TEST_F(Playing, TheArrowsEndAMuteOnlyWhereTheyMoveTheLevel) {
    player.audioState = std::make_unique<sdl_audio_state>(*player.globalTimer);
    sdl_audio_state& audio = *player.audioState;
    struct Case {
        float saved;
        SDLKey key;
        float newSaved, heard;
    };
    // While muted, volume is 0 and saved_volume keeps the level. At either end an arrow that
    // points outwards changes nothing, so the mute stays. Where the level does move, both fields
    // take the new one: 0.5 and a step up give 0.55 in each.
    for (const auto& [saved, key, newSaved, heard] : {Case{1, SDLK_RIGHT, 1, 0},
                                                      {0, SDLK_LEFT, 0, 0},
                                                      {0.5F, SDLK_RIGHT, 0.55F, 0.55F},
                                                      {1, SDLK_LEFT, 0.95F, 0.95F}}) {
        audio.saved_volume = saved;
        audio.volume = 0;
        press(key);
        EXPECT_FLOAT_EQ(audio.saved_volume, newSaved) << saved << " " << key;
        EXPECT_FLOAT_EQ(audio.volume, heard) << saved << " " << key;
    }
}

TEST_F(Playing, AChannelWithoutANameIsCaptionedWithItsAddress) {
    player.channelTable.entries[1].name.clear();
    setChannel(player, 2);
    EXPECT_THAT(player.titleInfo.caption(), HasSubstr("Channel 2: 239.1.1.1:1234, Volume"));
    closeChannel(player);
}

TEST_F(Playing, TheCaptionSaysWhyAChannelCannotPlayUntilAnotherIsChosen) {
    // The first channel names a file that does not exist, the second an address without a port.
    // Each gives a reason of its own in the caption.
    player.channelTable.entries[2] = {ChannelType::File, "Gone", directory / "gone.ts"};
    player.channelTable.entries[3] = {ChannelType::Network, "Nowhere", "239.1.1.1"};
    // Reads the title that SDL was given, which can differ from the player's own caption. SDL owns
    // the string, so it is copied, and a null pointer becomes an empty text.
    const auto shown = [] {
        char* caption = nullptr;
        SDL_WM_GetCaption(&caption, nullptr);
        return std::string(caption ? caption : "");
    };
    setChannel(player, 3);
    EXPECT_THAT(
        shown(),
        EndsWith(
            "Channel 3: Gone, Volume 100% [S], AR: auto, Weave [cannot play: file not found]"));
    // Looking at the same fault again must neither drop the reason nor add it twice.
    followSourceFault(player);
    EXPECT_THAT(shown(), EndsWith("Weave [cannot play: file not found]"));
    setChannel(player, 4);
    EXPECT_THAT(shown(), HasSubstr("Channel 4: Nowhere, Volume"));
    EXPECT_THAT(shown(), EndsWith(" [cannot play: bad address]"));
    setChannel(player, 1);
    EXPECT_THAT(shown(), EndsWith("Channel 1: News, Volume 100% [S], AR: auto, Weave"));

    // With winfast set the window has a fixed title, so the reason appears only in the player's
    // own caption.
    player.options.winfast = true;
    setChannel(player, 3);
    EXPECT_EQ(shown(), "Dezidav DudOrurIVI");
    EXPECT_THAT(player.titleInfo.caption(), EndsWith(" [cannot play: file not found]"));
    closeChannel(player);
}

TEST_F(Playing, AnUnknownAspectOrDeinterlacerLeavesItsText) {
    TitleInfo& title = player.titleInfo;
    // Both texts first move away from the defaults auto and Weave; otherwise falling back on those
    // would look like leaving the text alone.
    title.setAspectText(1);
    title.setDeinterlacerName(DEINT_BLEND);
    for (const int index : {-1, 5, 7}) {
        EXPECT_NO_THROW(title.setAspectText(index));
        EXPECT_NO_THROW(title.setDeinterlacerName(static_cast<DeinterlaceMode>(index)));
    }
    EXPECT_THAT(title.caption(), HasSubstr("AR: 16:9, Blend"));
}

TEST_F(Playing, TwoQuickClicksAreADoubleClickAndAThirdBeginsAnother) {
    player.videoWindow = 1;
    // The second click must come less than 300 ms after the first: 400 is too late after 100, but
    // 699 is in time after 400. That pair is then used up, so 700 counts as a first click and 701
    // completes the next pair, which switches back.
    for (const auto& [now, onTop] :
         {std::pair{100, false}, {400, false}, {699, true}, {700, true}, {701, false}}) {
        handleButtonDown(player, SDL_BUTTON_RIGHT, now);
        EXPECT_EQ(player.alwaysOnTop, onTop) << now;
    }
}

TEST_F(Playing, WhereNoScreenIsKnownARenderersWindowIsTheSizeItAsks) {
    const std::atomic<bool> ppenabled = false;
    player.renderer = std::make_unique<Renderer>(
        *player.globalTimer, createOutput(MODE_OVERLAY, {"", ppenabled}), [](const char*) {});
    // changeSettings() hands back what its callback returns, so a callback that only reads serves
    // as a query.
    const auto windowWidth = [&] {
        return player.renderer->changeSettings([](const DisplaySettings& s) { return s.width; });
    };
    setVideoMode(player, 0, 0, false);
    EXPECT_EQ(windowWidth(), 768);
    // Full screen would normally take the width of the screen. As none is known, the size passed
    // in has to stand.
    setVideoMode(player, 1024, 576, true);
    EXPECT_EQ(windowWidth(), 1024);
    setVideoMode(player, 1280, 720, false);
    setVideoMode(player, 1280, 720, true);
    EXPECT_EQ(windowWidth(), 1280);
}

TEST(RecordingName, IsOneNameOfALengthThatTheFileSystemTakes) {
    // Months count from 0 and years from 1900, so 11 and 108 mean December 2008.
    const std::tm start{
        .tm_sec = 3, .tm_min = 5, .tm_hour = 9, .tm_mday = 21, .tm_mon = 11, .tm_year = 108};
    EXPECT_EQ(recordingFileName(start, 12, "News"), "20081221 090503 - 12 News.ts");
    // The length is given because the text holds a zero byte, at which a plain literal would end.
    // Both slashes, the line end and the zero byte each become one underscore.
    EXPECT_EQ(recordingFileName(start, 1, std::string("../a\\b\n\0c", 9)),
              "20081221 090503 - 1 .._a_b__c.ts");
    // The sign takes three bytes, so 200 of them exceed any usual limit of 255. None, one or two
    // letters in front shift the cut to each position within a character, and the ending shows
    // that no character is split.
    for (std::string name : {"", "x", "xx"}) {
        for (int i = 0; i < 200; ++i) name += "€";
        const std::string file = recordingFileName(start, 1, name);
        // Leaves 13 bytes for a dash and the greatest 32-bit number to be added to the name.
        EXPECT_LE(file.size() + std::string(" - 4294967295").size(), 255U);
        EXPECT_THAT(file, testing::EndsWith("€.ts"));
    }
}

TEST(Text, WhatIsNotUtf8IsTakenForLatin1) {
    EXPECT_EQ(toValidUtf8("Первый € 😀"), "Первый € 😀");
    EXPECT_EQ(toValidUtf8("Caf\xE9 \xD0"), "Café Ð");
    // These bytes look like UTF-8 sequences but are not valid: the first two are an overlong form,
    // the other three a surrogate. Each byte becomes a character of its own.
    EXPECT_EQ(toValidUtf8("\xC0\xAF\xED\xA1\xBF"), "À¯í¡¿");
}

TEST(Monitors, TheNearestIsTheOneThatShowsMostOfTheWindow) {
    const platform::Area monitors[] = {{{0, 0}, 1920, 1080}, {{1920, 0}, 1280, 1024}};
    // The window covers 1500 to 2268, so 420 columns lie on the first monitor and 348 on the
    // second. Moved to 1600 it has 320 and 448. The last window lies on neither, and the closer
    // monitor is taken.
    EXPECT_EQ(nearestMonitor(monitors, {{1500, 100}, 768, 576}), monitors[0]);
    EXPECT_EQ(nearestMonitor(monitors, {{1600, 100}, 768, 576}), monitors[1]);
    EXPECT_EQ(nearestMonitor(monitors, {{4000, 2000}, 768, 576}), monitors[1]);
}

// One course of events after a request for kAsked at time 0: first the resizes reported, then the
// turns at which settle() is given the window's actual size.
struct SizeCase {
    const char* what;
    std::optional<SizeRequest::Size> before;  // the window's, as a mode of kAsked is made at 0
    std::vector<SizeRequest::Size> resizes;   // that come then
    std::vector<std::pair<std::optional<SizeRequest::Size>, Ticks>> turns;  // window, and when
    std::optional<SizeRequest::Size> made;  // at the last turn; nothing at those before
    bool stillPending = false;
};

// Names the case in a failure by its description.
void PrintTo(const SizeCase& sizeCase, std::ostream* out) {
    *out << sizeCase.what;
}

class SizeRequests : public testing::TestWithParam<SizeCase> {};

constexpr SizeRequest::Size kAsked{1024, 576}, kOld{768, 576};
constexpr Ticks kPatience = SizeRequest::kPatienceMs;

TEST_P(SizeRequests, TheAskedSizeWinsOverAStaleAnswerButNotOverTheLastWord) {
    const SizeCase& sizeCase = GetParam();
    SizeRequest request;
    request.ask(kAsked, sizeCase.before, 0);
    // While a request is pending, no resize is let through, whether it is stale or real; settle()
    // decides later what becomes of it.
    for (const auto resize : sizeCase.resizes) EXPECT_FALSE(request.admits(resize));
    for (std::size_t i = 0; i < sizeCase.turns.size(); ++i) {
        const auto [window, now] = sizeCase.turns[i];
        const auto made = request.settle(window, now);
        // A size may come out only at the last turn; at those before it the request has to keep
        // still.
        EXPECT_EQ(made, i + 1 == sizeCase.turns.size() ? sizeCase.made : std::nullopt) << now;
    }
    EXPECT_EQ(request.pending(), sizeCase.stillPending);
    // Once the request is settled, the same old size counts as an ordinary resize again.
    EXPECT_EQ(request.admits(kOld), !sizeCase.stillPending);
}

// A report of the old size may be stale, so it counts only if the window still has that size when
// kPatience is reached. A size the window did not have before, such as 1000x562, is taken at once
// if the window really has it. With no report the request just lapses at that time, and if the
// window already had the size, or its size is unknown, nothing is pending at all.
INSTANTIATE_TEST_SUITE_P(
    Cases, SizeRequests,
    testing::Values(
        SizeCase{"the window manager's stale answer, then the size asked for",
                 kOld,
                 {kOld},
                 {{kOld, 20}, {kOld, kPatience - 1}, {kAsked, kPatience - 1}}},
        SizeCase{"an answer that still holds once the window manager has had its time",
                 kOld,
                 {kOld},
                 {{kOld, 20}, {kOld, kPatience}},
                 kOld},
        SizeCase{"a size that the window did not have, the latest of several",
                 kOld,
                 {kOld, {1000, 562}},
                 {{SizeRequest::Size{1000, 562}, 20}},
                 SizeRequest::Size{1000, 562}},
        SizeCase{"a size that the window did not have, and no longer has",
                 kOld,
                 {{1000, 562}},
                 {{kOld, 20}, {kOld, kPatience}}},
        SizeCase{"an answer that the window no longer has",
                 kOld,
                 {kOld},
                 {{SizeRequest::Size{800, 450}, kPatience}}},
        SizeCase{"no answer, not yet carried out", kOld, {}, {{kOld, kPatience - 1}}, {}, true},
        SizeCase{"no answer, and never carried out", kOld, {}, {{kOld, kPatience}}},
        SizeCase{"a window that has gone", kOld, {kOld}, {{std::nullopt, 20}}, kOld},
        SizeCase{"a window that had the size already", kAsked},
        SizeCase{"a window of no known size", std::nullopt}));

TEST(SizeRequest, AnAnswerToAnEarlierRequestIsNoResizeEither) {
    SizeRequest request;
    // The first request is replaced after 10 ms, yet its answer may still arrive. 800x450 is not
    // the old size and would otherwise be taken at once as the user's choice, undoing the second
    // request.
    request.ask({800, 450}, kOld, 0);
    request.ask(kAsked, kOld, 10);
    EXPECT_FALSE(request.admits({800, 450}));
    EXPECT_EQ(request.settle(SizeRequest::Size{800, 450}, 30), std::nullopt);
    EXPECT_EQ(request.settle(kAsked, 50), std::nullopt);
    EXPECT_FALSE(request.pending());
}

TEST(SizeRequest, WaitsAcrossTheWrapOfTheTicks) {
    SizeRequest request;
    // Lies 256 ticks before a 32-bit counter returns to 0. Past that point a later time is the
    // smaller number, so the wait has to be measured by subtracting, not by comparing times.
    const Ticks start = 0xFFFFFF00;
    request.ask(kAsked, kOld, start);
    EXPECT_FALSE(request.admits(kOld));
    EXPECT_EQ(request.settle(kOld, start + kPatience - 1), std::nullopt);
    EXPECT_EQ(request.settle(kOld, start + kPatience), kOld);
}

}  // namespace
}  // namespace ombrix::test
