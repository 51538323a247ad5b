#pragma once

#include <span>

#include "app/player.h"

namespace ombrix {

/// Makes the video window anew; a renderer must exist. A size of 0 by 0 means the natural one for
/// Options::fullscreen, and full screen ignores any other. Ends the program when it cannot be made.
void setVideoMode(Player& player, int width, int height, bool fromRenderer);

/// Once a turn: makes the window at the size that a held resize gives, when the window manager has
/// had its time and the window still has that size.
void followSizeRequest(Player& player, Ticks now);

/// These do nothing in silent mode.
void toggleFullscreen(Player& player);
void toggleAlwaysOnTop(Player& player);

/// The monitor that shows most of the window, or else the closest. There must be one.
platform::Area nearestMonitor(std::span<const platform::Area> monitors,
                              const platform::Area& window);

}  // namespace ombrix
