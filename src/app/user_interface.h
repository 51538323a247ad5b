#pragma once

#include <string>

#include "pipeline/stream_observer.h"

namespace ombrix {

struct Player;

/// The dialogs, the tray icon and the message boxes, as the main thread uses them. This base is
/// the interface of a machine without a display: it shows nothing and agrees to everything.
class UserInterface {
public:
    virtual ~UserInterface() = default;

    /// Begins its own start-up without waiting for it. The player lives until shutdownGui().
    virtual void start(Player& /*player*/) {}
    virtual void createTrayIcon() {}
    virtual void shutdownGui() {}

    /// Usable from any thread and at any time, also before start-up has finished.
    virtual StreamObserver& streamObserver() { return nobody; }

    /// These do not wait. A toggle hides a shown dialog, and shows a hidden one if it may.
    virtual void showSettings() {}
    virtual void toggleStreamInfo(bool /*mayShow*/) {}
    virtual void toggleChannelList(bool /*mayShow*/) {}
    virtual void selectChannel(int /*number*/) {}

    /// After the video window was made anew: the dialogs and boxes belong to Player::videoWindow.
    virtual void followVideoWindow() {}

    /// These wait for the viewer, or until a quit signal is pending, which is a No or a Cancel.
    virtual bool ask(const std::string& /*caption*/, const std::string& /*question*/) {
        return true;
    }
    virtual void showError(const std::string& text);
    /// A stream to play, or empty when none was chosen.
    virtual std::string chooseFile() { return {}; }

private:
    StreamObserver nobody;
};

}  // namespace ombrix
