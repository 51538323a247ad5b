#pragma once

#include "app/player.h"

namespace ombrix {

/// The whole program: start-up, the main loop and the quit. Returns the exit code.
int SDL_main(int argc, char** argv, UserInterface& ui);

/// The part of a turn that depends on the time: the quit timer, a typed number, the Channel List's
/// request, surfing and the cursor.
void serveDeadlines(Player& player, Ticks now);

}  // namespace ombrix
