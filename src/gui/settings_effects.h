#pragma once

#include <optional>
#include <string>

#include "app/player.h"

namespace ombrix {

/// The settings that are also the player's live state, as the Settings dialog shows them. Only
/// one that the viewer changed is put to work: the state may have moved on meanwhile.
struct LiveSettings {
    int timerMinutes = 0;  // left until the quit; 0: none
    bool record = false;
    std::string recordFile;
};

LiveSettings liveSettings(const Options& options, Ticks now);

/// What OK does beyond storing the options. Main thread only.
void applySettings(Player& player, const LiveSettings& shown, const LiveSettings& chosen,
                   Ticks now);

/// As many as an int holds. Any negative time stands for "never" and becomes -1.
int toMilliseconds(int seconds);
int toSeconds(int milliseconds);

}  // namespace ombrix
