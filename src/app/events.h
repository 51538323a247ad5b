#pragma once

#include "app/player.h"

namespace ombrix {

/// A channel number is complete this long after its last digit.
inline constexpr Ticks kTypedChannelDelayMs = 800;

/// Handles every pending SDL event, moves the window after a drag, and then at most one decoder's
/// record.
void pollEvents(Player& player);

void handleKeyDown(Player& player, const SDL_keysym& key, Ticks now);
void handleButtonDown(Player& player, int button, Ticks now);

}  // namespace ombrix
