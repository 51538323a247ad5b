/*
 * Makes, places and resizes the video window. setVideoMode notes the surroundings, settles the
 * size, and has the renderer run a callback that makes the window and places it; then it files a
 * SizeRequest for what it asked. followSizeRequest later settles that request, and may call
 * setVideoMode again with a held resize. Window positions are carried between modes in
 * savedWindowPosition and lastMove.
 */
#include "app/video_window.h"

#include <algorithm>

#include "app/quit.h"
#include "pipeline/core/log.h"

namespace ombrix {
namespace {

using platform::Area;

/// Negative for the gap between two spans that do not meet.
long overlap(int startA, int lengthA, int startB, int lengthB) {
    return std::min(startA + lengthA, startB + lengthB) - std::max(startA, startB);
}

struct Surroundings {
    std::optional<Area> window;
    std::optional<Area> monitor;  // none under a video driver that knows no desktop
    bool hasOtherMonitors = false;
};

// Must run before the mode is set, since that may replace the window whose place is wanted. When
// the window's area is unknown, the first monitor stands in.
Surroundings lookAround(const Player& player) {
    const auto window = platform::windowArea(player.videoWindow);
    const auto monitors = platform::monitors();
    if (monitors.empty()) return {window};
    return {window, window ? nearestMonitor(monitors, *window) : monitors.front(),
            monitors.size() > 1};
}

SDL_Surface* makeWindow(const Player& player, int width, int height) {
    Uint32 flags = SDL_HWSURFACE | SDL_RESIZABLE | SDL_ANYFORMAT;
    if (player.options.fullscreen) flags |= SDL_NOFRAME;
    // The OpenGL and Direct3D outputs bring contexts of their own.
    platform::KeysAcrossModeSet keys;
    SDL_Surface* const screen = SDL_SetVideoMode(width, height, 0, flags);
    keys.modeSet();
    return screen;
}

void placeWindow(Player& player, const Surroundings& before) {
    const platform::NativeWindow previous = player.videoWindow;
    if (const platform::NativeWindow window = platform::currentWindow()) {
        player.videoWindow = window;
        if (window != previous) player.ui.followVideoWindow();
    } else {
        logLine("Main: Error retrieving window information");
    }

    const platform::NativeWindow window = player.videoWindow;
    if (player.options.fullscreen) {
        // The window may have opened on another monitor, so it first goes to the one noted before
        // the mode was set.
        if (before.monitor) platform::moveWindow(window, before.monitor->origin);
        platform::coverMonitor(window);
        platform::keepOnTop(window, true);
        return;
    }
    // Taken out as it is used, so that the next full screen saves a fresh position. Without one, a
    // replaced window goes where the old one was, and a kept window is not moved.
    auto position = std::exchange(player.savedWindowPosition, std::nullopt);
    if (!position && window != previous && before.window) position = before.window->origin;
    if (position) {
        const auto mapped = platform::windowArea(window);
        if (mapped) player.lastMove = {mapped->origin, *position};
        platform::moveWindow(window, *position);
    }
    // Where SDL keeps the window, it is still on top from full screen.
    platform::keepOnTop(window, player.alwaysOnTop);
}

std::optional<SizeRequest::Size> sizeOf(const std::optional<Area>& area) {
    if (!area) return std::nullopt;
    return SizeRequest::Size{area->width, area->height};
}

}  // namespace

void SizeRequest::ask(Size size, std::optional<Size> current, Ticks now) {
    // Sizes pile up while requests overlap. With a window still at 768x576, asking for 1024x768
    // and then 1280x720 leaves 768x576, 1024x768 and 768x576 again as possible late answers.
    if (asked) {
        answerable.push_back(*asked);
    } else {
        answerable.clear();
    }
    if (current) answerable.push_back(*current);
    // Nothing is pending when the window has the size already or its size is unknown; admits()
    // then lets resizes through.
    asked = current && *current != size ? std::optional(size) : std::nullopt;
    since = now;
    held.reset();
}

bool SizeRequest::admits(Size resize) {
    if (!asked) return true;
    held = resize;
    return false;
}

std::optional<SizeRequest::Size> SizeRequest::settle(std::optional<Size> window, Ticks now) {
    // A request is pending here, so an unknown window size does not count as carried out.
    const bool carriedOut = window == asked;
    const bool byOthers =
        held && window == held && std::ranges::find(answerable, *held) == answerable.end();
    // Unsigned subtraction survives the wrap of the tick counter: from 0xFFFFFF00 to 0x100 is 512
    // ms. An unknown window size ends the wait at once.
    if (!carriedOut && !byOthers && window && now - since < kPatienceMs) return std::nullopt;
    asked.reset();
    const auto resize = std::exchange(held, std::nullopt);
    // A held resize is dropped if the window has since taken another size. With nothing held, the
    // comparison with a known size fails as well, and nothing is returned.
    if (carriedOut || (window && resize != window)) return std::nullopt;
    return resize;
}

void followSizeRequest(Player& player, Ticks now) {
    if (!player.sizeRequest.pending()) return;
    const auto window = sizeOf(platform::windowArea(player.videoWindow));
    if (const auto size = player.sizeRequest.settle(window, now)) {
        setVideoMode(player, size->width, size->height, false);
    }
}

void setVideoMode(Player& player, int width, int height, bool fromRenderer) {
    const Surroundings before = lookAround(player);
    const bool natural = width == 0 && height == 0;
    if (player.options.fullscreen) {
        // A further mode set during full screen must not overwrite the windowed position with the
        // full-screen one.
        if (before.window && !player.savedWindowPosition) {
            // After a quick toggle the window manager may not have moved it back yet.
            const auto [from, to] = player.lastMove;
            // If the window is still at the place it was last moved away from, that move has not
            // shown yet, and its destination is what to save.
            player.savedWindowPosition = before.window->origin == from ? to : before.window->origin;
        }
        // A switch to full screen comes with 0 by 0. The size in the settings is kept for the way
        // back, before the callback below overwrites it.
        if (natural) {
            player.renderer->changeSettings([&](const DisplaySettings& settings) {
                player.windowedWidth = settings.width;
                player.windowedHeight = settings.height;
            });
        }
        // With several monitors the cursor stays visible, as it may be needed on the others.
        const bool cursorIsWanted = before.window && before.hasOtherMonitors;
        if (player.options.hidemouseinfullscreendelay == 0 && !cursorIsWanted) {
            SDL_ShowCursor(SDL_DISABLE);
        }
        // Without a desktop there is nothing to cover, and the windowed size stands in.
        const Area target = before.monitor.value_or(
            Area{.width = player.windowedWidth, .height = player.windowedHeight});
        width = target.width;
        height = target.height;
    } else if (natural) {
        SDL_ShowCursor(SDL_ENABLE);
        width = player.windowedWidth;
        height = player.windowedHeight;
    } else if (fromRenderer && before.monitor) {
        // Just the width is limited: a 1920x1080 request on a monitor 1280 wide becomes 1280x1080.
        width = std::min(width, before.monitor->width);
    }

    SDL_Surface* screen = nullptr;
    const auto remake = [&](DisplaySettings& settings) {
        settings.screen = screen = makeWindow(player, width, height);
        settings.width = width;
        settings.height = height;
        settings.changed = true;
        if (screen) placeWindow(player, before);
    };
    // The callback has to run before this returns, because screen is tested right after and would
    // still be null.
    player.renderer->changeWindow(remake, fromRenderer);
    if (!screen) {
        logLine("Main: Video mode set failed: %s", SDL_GetError());
        quitAfterFailure();
    }
    // Read back from the window, which may not have the new size yet; that difference is what
    // makes the request pending.
    player.sizeRequest.ask({width, height}, sizeOf(platform::windowArea(player.videoWindow)),
                           SDL_GetTicks());
    player.titleInfo.refresh();
}

void toggleFullscreen(Player& player) {
    if (!player.renderer || player.options.silent) return;
    // Flipped first, because setVideoMode reads the flag to decide what 0 by 0 means.
    player.options.fullscreen = !player.options.fullscreen;
    setVideoMode(player, 0, 0, false);
}

void toggleAlwaysOnTop(Player& player) {
    if (!player.videoWindow || player.options.silent) return;
    player.alwaysOnTop = !player.alwaysOnTop;
    platform::keepOnTop(player.videoWindow, player.alwaysOnTop);
}

Area nearestMonitor(std::span<const Area> monitors, const Area& window) {
    return std::ranges::max(monitors, {}, [&](const Area& monitor) {
        const long across = overlap(monitor.origin.x, monitor.width, window.origin.x, window.width);
        const long down = overlap(monitor.origin.y, monitor.height, window.origin.y, window.height);
        // An overlap scores its area, anything else zero or the negated gaps, so a monitor showing
        // part of the window beats those showing none. Gaps of 50 and 200 pixels score -50 and
        // -200, and the nearer wins.
        return across > 0 && down > 0 ? across * down : std::min(across, 0L) + std::min(down, 0L);
    });
}

}  // namespace ombrix
