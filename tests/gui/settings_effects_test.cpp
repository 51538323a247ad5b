/*
 * Checks how accepted settings act on a player, given the settings that were shown before. The
 * timer is shown in minutes but kept as a deadline in ticks, so the first test converts both ways.
 * The second asks for a recording that cannot start while a channel is playing.
 */
#include "gui/settings_effects.h"

#include <gtest/gtest.h>

#include <climits>

#include "app/channels.h"
#include "support/files.h"
#include "support/headless_sdl.h"

namespace ombrix {
namespace {

TEST(SettingsTimer, ShowsTheMinutesLeftAndMovesOnlyWhenChanged) {
    constexpr Ticks kOpened = 100'000, kAccepted = 130'000;
    struct Case {
        Ticks deadline;
        int shownMinutes, chosenMinutes;
        Ticks newDeadline;
    };
    // Minutes are rounded up: 60,001 ticks show as 2. An unchanged number keeps the exact
    // deadline, so 10 stays at 700,000 and does not become 730,000. A changed one counts from
    // kAccepted, 0 clears the timer, and a deadline too large for 32 bits stops at UINT32_MAX.
    constexpr Case kCases[] = {
        {0, 0, 0, 0},
        {0, 0, 2, kAccepted + 120'000},
        {kOpened + 600'000, 10, 10, kOpened + 600'000},
        {kOpened + 50'000, 1, 1, kOpened + 50'000},
        {kOpened + 50'000, 1, 0, 0},
        {kOpened + 60'001, 2, 71'583, UINT32_MAX},  // would wrap to a few seconds
        {UINT32_MAX, 71'582, INT_MAX, UINT32_MAX},
    };
    for (const auto& [deadline, shownMinutes, chosenMinutes, newDeadline] : kCases) {
        UserInterface ui;
        Player player(ui);
        player.options.timer = deadline;
        const LiveSettings shown = liveSettings(player.options, kOpened);
        EXPECT_EQ(shown.timerMinutes, shownMinutes) << deadline;
        applySettings(player, shown, {.timerMinutes = chosenMinutes}, kAccepted);
        EXPECT_EQ(player.options.timer, newDeadline) << deadline << " to " << chosenMinutes;
    }
}

TEST(SettingsRecording, AnEmptyFileNameLeavesThePlayingChannelAloneAndSaysWhy) {
    const test::HeadlessSdl sdl;
    UserInterface ui;
    Player player(ui);
    player.globalTimer = std::make_unique<Timer>(700);
    player.channelTable.entries.assign(1, {ChannelType::Network, "News", "239.1.1.1:1234"});
    ASSERT_TRUE(setChannel(player, 1));
    // The capture starts after the channel is open, so only what applySettings logs is counted.
    const test::CapturedLog log;
    applySettings(player, {}, {.record = true}, 0);
    EXPECT_FALSE(player.options.recording);
    EXPECT_EQ(test::countOf(log.text(), "finish complete"), 0);
    EXPECT_EQ(test::countOf(log.text(), "Settings: Cannot record, no file name is given\n"), 1);
    closeChannel(player);
}

}  // namespace
}  // namespace ombrix
