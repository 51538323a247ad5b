/*
 * Turns the timer and recording into what the settings dialog shows, and applies only what was
 * changed there, so that an untouched timer or recording runs on undisturbed.
 */
#include "gui/settings_effects.h"

#include <algorithm>
#include <climits>

#include "app/channels.h"
#include "app/controls.h"
#include "app/quit.h"
#include "pipeline/core/log.h"

namespace ombrix {
namespace {

/// Rounded up, since 0 would say that there is no deadline.
int minutesUntil(Ticks deadline, Ticks now) {
    constexpr Ticks kMinuteMs = 60000;
    // 60000 ms left give 59999 / 60000 + 1 = 1 minute, and 60001 give 2. A deadline of 0 or one
    // already past gives 0.
    return deadline > now ? static_cast<int>((deadline - now - 1) / kMinuteMs + 1) : 0;
}

}  // namespace

LiveSettings liveSettings(const Options& options, Ticks now) {
    return {minutesUntil(options.timer, now), options.recording, options.recordfile.str()};
}

void applySettings(Player& player, const LiveSettings& shown, const LiveSettings& chosen,
                   Ticks now) {
    Options& options = player.options;
    if (chosen.timerMinutes != shown.timerMinutes) {
        options.timer = chosen.timerMinutes != 0 ? quitDeadline(now, chosen.timerMinutes) : 0;
    }
    if (chosen.record != shown.record || chosen.recordFile != shown.recordFile) {
        if (chosen.record && chosen.recordFile.empty()) {
            logLine("Settings: Cannot record, no file name is given");
        } else {
            options.recordfile.assign(chosen.recordFile);
            // With recording off before and after, a new file name is only stored. Unticking
            // passes an empty name.
            if (chosen.record || options.recording) {
                setRecording(player, chosen.record ? chosen.recordFile : "");
            }
        }
    }
    applyDeinterlacer(player);
}

int toMilliseconds(int seconds) {
    // Widened before multiplying, so 3000000 s ends at INT_MAX instead of overflowing. -1 becomes
    // -1000 and is raised back to -1.
    return static_cast<int>(std::clamp<std::int64_t>(seconds * std::int64_t{1000}, -1, INT_MAX));
}

int toSeconds(int milliseconds) {
    return milliseconds < 0 ? -1 : milliseconds / 1000;
}

}  // namespace ombrix
