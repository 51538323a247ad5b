/*
 * Ends the program by throwing ProgramEnd on the main thread; the ways out differ in whether they
 * ask, save, and report failure. Saving needs a configuration file name, and records the current
 * channel when the table has any.
 */
#include "app/quit.h"

#include <algorithm>

#include "platform/process.h"

namespace ombrix {
namespace {

[[noreturn]] void saveAndEnd(Player& player) {
    const Options& options = player.options;
    if (!options.inifile.empty()) {
        const ChannelTable& table = player.channelTable;
        writeIniFile(options, options.inifile.str(),
                     table.count() > 0 ? std::optional(table.current.load()) : std::nullopt);
    }
    throw ProgramEnd{0};
}

}  // namespace

std::uint32_t quitDeadline(Ticks from, std::uint32_t minutes) {
    // Summed in 64 bits and then capped: 71583 minutes are 4294980000 ms, which would wrap round
    // in 32 bits.
    return std::min<std::uint64_t>(from + minutes * std::uint64_t{60000}, UINT32_MAX);
}

void quitProgram(Player& player, bool save) {
    Options& options = player.options;
    // Cleared before the question, so that a No leaves no quit request behind.
    options.timer = 0;
    if (!save) throw ProgramEnd{0};
    if (options.recording &&
        !player.ui.ask("Recording in progress",
                       "Recording is in progress and exiting the program will stop it.\n"
                       "Do you want to continue?") &&
        !platform::takeQuitSignal()) {
        return;
    }
    saveAndEnd(player);
}

void quitOnSignal(Player& player) {
    player.options.timer = 0;
    saveAndEnd(player);
}

void quitAfterFailure() {
    throw ProgramEnd{1};
}

}  // namespace ombrix
