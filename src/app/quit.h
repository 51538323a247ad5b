#pragma once

#include <cstdint>

#include "app/player.h"

namespace ombrix {

/// Thrown on the main thread to end the program; SDL_main catches it and takes everything down.
struct ProgramEnd {
    int exitCode;
};

/// The value of Options::timer that asks the main loop for a quit with saving.
inline constexpr std::uint32_t kQuitRequest = 1;

/// The value of Options::timer for a quit that many minutes after `from`. One too far away to
/// count to never comes.
std::uint32_t quitDeadline(Ticks from, std::uint32_t minutes);

/// Ends the program. With `save` it first asks before stopping a recording, returning if the
/// answer is No, and writes the configuration file. A quit signal during the question is a Yes.
void quitProgram(Player& player, bool save);

/// The quit that a signal from the system asks for: one with saving, in which nobody is asked.
[[noreturn]] void quitOnSignal(Player& player);

/// Ends the program without saving and with the exit code 1.
[[noreturn]] void quitAfterFailure();

}  // namespace ombrix
