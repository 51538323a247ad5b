/*
 * Turns a key press into a change of the player. Digits gather into a number that the player keeps
 * with the time of its last digit, and serveDeadlines tunes to it once the typing delay has
 * passed. Other keys are looked up in a table of keys, modifiers and actions, where the order of
 * the rows decides.
 */
#include <algorithm>

#include "app/channels.h"
#include "app/controls.h"
#include "app/events.h"
#include "app/quit.h"
#include "app/video_window.h"
#include "pipeline/core/log.h"

namespace ombrix {
namespace {

constexpr int kShift = KMOD_LSHIFT | KMOD_RSHIFT;
constexpr int kCtrl = KMOD_LCTRL | KMOD_RCTRL;
constexpr int kAlt = KMOD_LALT | KMOD_RALT;

void escape(Player& player) {
    logLine("Events: Received ESC key");
    quitProgram(player, true);
}

void openFile(Player& player) {
    if (player.options.fullscreen) return;
    playFile(player, player.ui.chooseFile());
    platform::bringToForeground(player.videoWindow);
}

void togglePostprocessing(Player& player) {
    if (!player.options.ppmode.empty()) player.options.ppenabled = !player.options.ppenabled;
}

struct Binding {
    SDLKey key;
    void (*action)(Player&);
    int with = 0;     // one of these modifiers must be held
    int without = 0;  // none of these may be
};

// The first that matches counts.
constexpr Binding kBindings[] = {
    {SDLK_ESCAPE, escape, 0, kShift | kCtrl | kAlt},
    {SDLK_UP, nextChannel},
    {SDLK_PAGEUP, nextChannel},
    {SDLK_DOWN, previousChannel},
    {SDLK_PAGEDOWN, previousChannel},
    {SDLK_BACKSPACE, [](Player& p) { setChannel(p, p.channelTable.previous); }, kCtrl},
    {SDLK_RIGHT, [](Player& p) { stepVolume(p, Step::Up); }},
    {SDLK_LEFT, [](Player& p) { stepVolume(p, Step::Down); }},
    {SDLK_SPACE, cycleDeinterlacer},
    {SDLK_a, cycleAspect},
    {SDLK_c, [](Player& p) { p.ui.showSettings(); }},
    {SDLK_f, toggleFullscreen},
    {SDLK_i, [](Player& p) { p.ui.toggleStreamInfo(!p.options.fullscreen); }},
    {SDLK_l, [](Player& p) { p.ui.toggleChannelList(!p.options.fullscreen); }},
    {SDLK_m, toggleMute},
    {SDLK_o, openFile, kCtrl},
    {SDLK_o, [](Player& p) { stepCrop(p, Step::Down); }, kShift},
    {SDLK_o, [](Player& p) { stepCrop(p, Step::Up); }},
    {SDLK_p, togglePostprocessing, kCtrl},
    {SDLK_p, [](Player& p) { stepPictureOffset(p, Step::Up); }, kShift},
    {SDLK_p, [](Player& p) { stepPictureOffset(p, Step::Down); }},
    {SDLK_r, toggleRecording, kShift},
    {SDLK_s, toggleSurfing, kShift},
    {SDLK_s, cycleAudioChannel},
};

// A 1 and then a 2 after 300 ms give 1 * 10 + 2 = 12; with 800 ms or more between them the 2
// starts a new number. The cap also bounds the product, so a repeating key cannot overflow it.
void typeDigit(Player& player, int digit, Ticks now) {
    const bool continues =
        player.typedChannelTime && now - *player.typedChannelTime < kTypedChannelDelayMs;
    // A number that is no channel stays none, however long the key is held.
    player.typedChannel =
        std::min(continues ? player.typedChannel * 10 + digit : digit, MAX_CHANNELS + 1);
    player.typedChannelTime = now;
}

}  // namespace

void handleKeyDown(Player& player, const SDL_keysym& key, Ticks now) {
    for (const int zero : {SDLK_0, SDLK_KP0}) {
        if (key.sym >= zero && key.sym <= zero + 9) return typeDigit(player, key.sym - zero, now);
    }
    // A mask is met by any of its bits, so either Shift key satisfies kShift. Rows with a modifier
    // must stand before the plain row of their key: plain O has no mask and would also take Ctrl+O
    // and Shift+O if it came first. With both modifiers held, openFile wins.
    const auto* binding = std::ranges::find_if(kBindings, [&](const Binding& b) {
        return b.key == key.sym && (!b.with || key.mod & b.with) && !(key.mod & b.without);
    });
    if (binding != std::end(kBindings)) binding->action(player);
}

}  // namespace ombrix
