#include "app/events.h"

#include "app/channels.h"
#include "app/controls.h"
#include "app/quit.h"
#include "app/video_window.h"
#include "pipeline/decode/decoder.h"
#include "platform/event_poll.h"
#include "platform/process.h"

namespace ombrix {
namespace {

constexpr Ticks kDoubleClickMs = 300;

bool completesDoubleClick(std::optional<Ticks>& lastClick, Ticks now) {
    const bool completes = lastClick && now - *lastClick < kDoubleClickMs;
    lastClick = completes ? std::nullopt : std::optional(now);
    return completes;
}

void beginDrag(Player& player) {
    const auto cursor = platform::cursorPosition();
    const auto window = platform::windowArea(player.videoWindow);
    if (cursor && window) player.dragPoint = {*cursor, window->origin, window->origin};
}

/// Moves the window after the pointer, once a turn, from the left button's press until SDL says
/// that it is up. The pointer is asked where it is rather than followed by its motions: SDL tells
/// only of the pointer's place in the window, so once the window has caught up with it, the
/// pointer's next step leaves that place as it was and comes with no motion.
void followDrag(Player& player) {
    if (!player.dragPoint) return;
    auto& [from, window, asked] = *player.dragPoint;
    const auto cursor = platform::cursorPosition();
    if (cursor && !player.options.fullscreen) {
        // From where the drag began: the window manager may not have carried out the last move yet.
        const platform::Point to{window.x + cursor->x - from.x, window.y + cursor->y - from.y};
        if (to != asked) platform::moveWindow(player.videoWindow, asked = to);
    }
    if (!(SDL_GetMouseState(nullptr, nullptr) & SDL_BUTTON_LMASK)) player.dragPoint.reset();
}

void handleMotion(Player& player, Ticks now) {
    player.lastMouseMotion = now;
    if (player.options.hidemouseinfullscreendelay > 0 && !SDL_ShowCursor(SDL_QUERY)) {
        SDL_ShowCursor(SDL_ENABLE);
    }
}

/// A size that the window had before it was last changed: telling the window to take it again
/// would answer with the size that it has now, and so on.
bool isStale(const Player& player, const SDL_ResizeEvent& resize) {
    const auto window = platform::windowArea(player.videoWindow);
    return window && (window->width != resize.w || window->height != resize.h);
}

void openAudio(Player& player, int rateHz, int channels) {
    player.titleInfo.stereo = channels != 1;
    showAudio(player);
    player.audioState->sdl_audio_open(rateHz);
}

void handleEvent(Player& player, const SDL_Event& event) {
    const Ticks now = SDL_GetTicks();
    switch (event.type) {
    case SDL_KEYDOWN: handleKeyDown(player, event.key.keysym, now); break;
    case SDL_MOUSEMOTION: handleMotion(player, now); break;
    case SDL_MOUSEBUTTONDOWN: handleButtonDown(player, event.button.button, now); break;
    case SDL_MOUSEBUTTONUP:
        if (event.button.button == SDL_BUTTON_RIGHT) player.rightButtonDown = false;
        break;
    case SDL_QUIT: quitProgram(player, true); break;
    case SDL_VIDEORESIZE:
        if (player.renderer && !player.options.silent &&
            player.sizeRequest.admits({event.resize.w, event.resize.h}) &&
            !isStale(player, event.resize)) {
            setVideoMode(player, event.resize.w, event.resize.h, false);
        }
        break;
    case EVENT_SET_VIDEO_MODE:
        setVideoMode(player, userEventNumber(event.user.data1), userEventNumber(event.user.data2),
                     true);
        break;
    case EVENT_AUDIO_FORMAT:
        openAudio(player, userEventNumber(event.user.data1), userEventNumber(event.user.data2));
        break;
    default: break;
    }
}

void bindDecoder(Player& player, const DecoderEvent& event) {
    if (!event.decoder) return;
    if (player.options.silent || !player.renderer) return event.decoder->leaveIdle();
    if (event.fourcc != 0) {
        player.renderer->changeSettings(
            [&](DisplaySettings& settings) { settings.fourcc = event.fourcc; });
    }
    event.decoder->bindAndStart({player.renderer.get(), player.audioState.get()});
}

}  // namespace

void handleButtonDown(Player& player, int button, Ticks now) {
    switch (button) {
    case SDL_BUTTON_LEFT:
        player.dragPoint.reset();
        completesDoubleClick(player.lastLeftClick, now) ? toggleFullscreen(player)
                                                        : beginDrag(player);
        break;
    case SDL_BUTTON_RIGHT:
        player.rightButtonDown = true;
        if (completesDoubleClick(player.lastRightClick, now)) toggleAlwaysOnTop(player);
        break;
    case SDL_BUTTON_WHEELUP:
        player.rightButtonDown ? nudgeVolume(player, Step::Up) : nextChannel(player);
        break;
    case SDL_BUTTON_WHEELDOWN:
        player.rightButtonDown ? nudgeVolume(player, Step::Down) : previousChannel(player);
        break;
    default: break;
    }
}

void pollEvents(Player& player) {
    if (platform::takeQuitSignal()) quitOnSignal(player);
    followSizeRequest(player, SDL_GetTicks());
    for (SDL_Event event; platform::pollEvent(event);) handleEvent(player, event);
    followDrag(player);
    player.eventQueue.pop_decoder([&](const DecoderEvent& event) { bindDecoder(player, event); });
}

}  // namespace ombrix
