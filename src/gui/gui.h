#pragma once

#include <thread>

#include "app/user_interface.h"
#include "gui/gui_thread.h"
#include "gui/stream_report.h"

namespace ombrix {

/// The user interface on wxWidgets. Without a display it behaves like its base.
/// Make it before any other thread exists.
class Gui : public UserInterface {
public:
    void start(Player& player) override { thread.prepare(player, report); }
    void createTrayIcon() override;
    void shutdownGui() override;

    /// After shutdownGui(): the toolkit is stuck in some call, and may yet come back from it.
    bool isStillRunning() const { return thread.isAlive(); }

    StreamObserver& streamObserver() override { return report; }

    void showSettings() override;
    void toggleStreamInfo(bool mayShow) override;
    void toggleChannelList(bool mayShow) override;
    void selectChannel(int number) override;
    void followVideoWindow() override;

    bool ask(const std::string& caption, const std::string& question) override;
    void showError(const std::string& text) override;
    std::string chooseFile() override;

private:
    void refreshStreamInfo();

    GuiThread thread;
    StreamReport report{[this] { refreshStreamInfo(); }};
    std::jthread trayWatch;
};

}  // namespace ombrix
