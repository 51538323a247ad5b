#pragma once

#include <functional>
#include <thread>

namespace ombrix::platform {

/// Starts a thread that calls `onTray` once, as soon as the desktop has a system tray. Until then
/// it sleeps. A stop request ends it, and so does a missing display.
[[nodiscard]] std::jthread watchForTray(std::function<void()> onTray);

}  // namespace ombrix::platform
