/*
 * Runs the program from SDL's initialisation to its shutdown. SDL_main prepares the process and
 * gives a Player to runUntilQuit, which reads the options, starts playback and then loops until an
 * exception ends it. The exception becomes the exit code, and takeDown dismantles the player
 * afterwards. A turn of the loop polls events, serves what depends on the time and runs the tasks
 * that were posted to the player.
 */
#include "app/main_loop.h"

#include <cstdio>
#include <cstdlib>

#include "app/channels.h"
#include "app/controls.h"
#include "app/events.h"
#include "app/quit.h"
#include "app/video_window.h"
#include "pipeline/core/log.h"
#include "platform/event_poll.h"
#include "platform/module.h"
#include "platform/process.h"
#include "platform/window.h"

namespace ombrix {
namespace {

constexpr Uint32 kTurnPauseMs = 20;
constexpr int kKeyRepeatDelayMs = 500;
constexpr int kKeyRepeatIntervalMs = 30;

[[noreturn]] void failWith(Player& player, const std::string& text) {
    player.ui.showError(text);
    quitAfterFailure();
}

// Later sources win: CHANNELS replaces the file's channel list, and "-cl" replaces both. A file
// named by "-i" is read within parseCommandLine and can replace the list once more.
void readOptions(Player& player, int argc, char** argv) {
    Options& options = player.options;
    readIniFile(options, options.inifile.str());
    if (const char* list = std::getenv("CHANNELS")) options.channellist.assign(list);
    parseCommandLine(options, argc, argv, [&] { quitProgram(player, true); });
}

void sdl_audio_init(Player& player) {
    player.audioState = std::make_unique<sdl_audio_state>(*player.globalTimer);
    showAudio(player);
}

void startPlayback(Player& player) {
    const Options& options = player.options;
    // The message is posted, so it appears when the main loop runs its tasks and not inside the
    // renderer's call. The task holds just the pointer, so the text must live until then, as a
    // literal does.
    const auto showError = [&player](const char* text) {
        player.tasks.post([&player, text] { player.ui.showError(text); });
    };
    player.renderer = std::make_unique<Renderer>(
        *player.globalTimer, createOutput(options.mode, {options.ppmode.str(), options.ppenabled}),
        showError);
    player.renderer->changeSettings([&](DisplaySettings& settings) {
        settings.width = player.windowedWidth;
        settings.height = player.windowedHeight;
    });
    setVideoMode(player, 0, 0, false);
    player.renderer->start();
    applyDeinterlacer(player);
    sdl_audio_init(player);
}

void startUp(Player& player) {
    Options& options = player.options;
    if (!options.silent && !SDL_WasInit(SDL_INIT_VIDEO)) failWith(player, "Can't init SDL video!");
    if (options.timer != 0) {
        // Logged first, because the next statement overwrites the minutes with a deadline in
        // ticks.
        logLine("Main: Running time: %u min", options.timer.load());
        options.timer = quitDeadline(0, options.timer);
    }
    logLine("Main: Init SDL done. ThreadID: %u", SDL_ThreadID());

    platform::raisePriority();
    player.globalTimer = std::make_unique<Timer>(options.delay);
    if (loadChannelList(player.channelTable, options.channellist.str()) == 0) {
        failWith(player, formatText("Unable to open channels list file!\n\n(Filename: '%s')",
                                    options.channellist.str().c_str()));
    }
    setStartChannel(player);
    if (!options.silent) startPlayback(player);
    SDL_EnableKeyRepeat(kKeyRepeatDelayMs, kKeyRepeatIntervalMs);
    player.ui.createTrayIcon();
}

int runUntilQuit(Player& player, int argc, char** argv) {
    const platform::ScreenSaverSuspension noScreenSaver;
    platform::HeldKeyCheck heldKeys;
    try {
        player.ui.start(player);
        readOptions(player, argc, argv);
        startUp(player);
        // The loop has no condition and is left by an exception. The pause follows each turn, so a
        // deadline may be noticed a little over 20 ms late.
        for (;; platform::pauseThread(kTurnPauseMs)) {
            pollEvents(player);
            heldKeys.check();
            serveDeadlines(player, SDL_GetTicks());
            followRecordingState(player);
            followSourceFault(player);
            player.tasks.runAll();
        }
    } catch (const ProgramEnd& end) {
        return end.exitCode;
    } catch (const std::exception& error) {
        logLine("EXCEPTION: %s", error.what());
        return 1;
    }
}

// The renderer outlives the decoders, which flush it as they end, and the clock outlives them all.
void takeDown(Player& player) {
    logLine("Main: Ending..");
    SDL_PauseAudio(1);
    player.channelTable.current = 0;  // so that nobody is asked about the recording again
    closeChannel(player);
    // In silent mode, or after an early failure, these pointers are still null and the resets do
    // nothing.
    player.renderer.reset();
    player.audioState.reset();
    player.globalTimer.reset();
    player.ui.shutdownGui();
    flushLog();
    SDL_Quit();
    std::fputs("Main finish complete.\n", stderr);
}

// The delay must be exceeded: 800 ms have passed at a difference of 801, not at 800. The
// comparison is made in signed 64 bits, so a negative delay stays negative.
bool hasPassed(Ticks since, int delayMs, Ticks now) {
    return static_cast<std::int64_t>(now - since) > delayMs;
}

}  // namespace

int SDL_main(int argc, char** argv, UserInterface& ui) {
    std::fputs("Hello. Initializing SDL now..\n", stderr);
    platform::Module(platform::besideExecutable("exchndl.dll")).keepLoaded();
    platform::catchSignals();
    platform::returnLargeBlocks();
    platform::prepareVideoDriver();
    // Not SDL's timers: the clock has its own ticks, and SDL's would wake a thread for nothing.
    if (SDL_Init(SDL_INIT_NOPARACHUTE) < 0) {
        std::fprintf(stderr, "Can't init SDL %s\n", SDL_GetError());
        return 1;
    }
    // SDL on SDL 2 fails here without a sound server, where SDL 1.2 fails only as the device
    // opens. The opening tries again and says why.
    SDL_InitSubSystem(SDL_INIT_AUDIO);
    // The result is not needed here: startUp asks SDL_WasInit once the options tell whether video
    // is required.
    SDL_InitSubSystem(SDL_INIT_VIDEO);  // the usage text and silent mode do without

    Player player(ui);
    const int exitCode = runUntilQuit(player, argc, argv);
    takeDown(player);
    return exitCode;
}

void serveDeadlines(Player& player, Ticks now) {
    const Options& options = player.options;
    // A quit request is the deadline 1, which lies in the past as soon as the clock is beyond 1
    // ms, so it passes the same test as a timer that has run out. The request alone quits with
    // saving.
    if (const std::uint32_t deadline = options.timer; deadline != 0 && deadline < now) {
        if (deadline != kQuitRequest) logLine("Main: Time is up. Exit.");
        return quitProgram(player, deadline == kQuitRequest);
    }
    if (player.typedChannelTime && hasPassed(*player.typedChannelTime, kTypedChannelDelayMs, now)) {
        player.typedChannelTime.reset();
        setChannel(player, player.typedChannel);
    }
    // The exchange takes the request and leaves 0 in one step, so a request made just afterwards
    // is kept for the next turn. Turns without one pass 0.
    setChannel(player, player.requestedChannel.exchange(0));
    if (player.surfingStart && hasPassed(*player.surfingStart, options.channelsurfingdelay, now)) {
        // Counting restarts from now, so a late turn delays the following changes and does not
        // cause a burst of them.
        player.surfingStart = now;
        nextChannel(player);
    }
    const int hideDelayMs = options.hidemouseinfullscreendelay;
    if (hideDelayMs > 0 && options.fullscreen && player.renderer && SDL_ShowCursor(SDL_QUERY) &&
        hasPassed(player.lastMouseMotion, hideDelayMs, now)) {
        SDL_ShowCursor(SDL_DISABLE);
    }
}

}  // namespace ombrix
