#pragma once

#include <wx/app.h>

#include "gui/channel_list_dialog.h"
#include "gui/settings_dialog.h"
#include "gui/stream_info_dialog.h"
#include "gui/task_bar_icon.h"

namespace ombrix {

/// The toolkit's application object, and the way to the dialogs. GUI thread only.
/// A dialog is made when it is first shown, so that a viewer who opens none pays for no fonts or
/// widgets. From then on it lives as long as the process.
class IPTV_App : public wxApp {
public:
    IPTV_App(Player& player, StreamReport& report) : player(player), report(report) {}

    bool OnInit() override;

    void createTrayIcon();
    void showSettings();

    void toggleStreamInfo(bool mayShow);
    bool showsStreamInfo() const { return streamInfoDialog && streamInfoDialog->IsShown(); }
    void refreshStreamInfo();

    void toggleChannelList(bool mayShow);
    bool showsChannelList() const { return channelListDialog && channelListDialog->IsShown(); }
    void selectChannel(int number);

    /// The owner of every dialog and box.
    platform::NativeWindow videoWindow() const { return player.videoWindow; }
    void followVideoWindow();
    void showAbout();

private:
    void present(wxDialog& dialog) const;

    Player& player;
    StreamReport& report;
    Channel_List* channelListDialog = nullptr;
    StreamInfo* streamInfoDialog = nullptr;
    Settings* settingsDialog = nullptr;
    std::unique_ptr<TaskBarIcon> taskBarIcon;
};

}  // namespace ombrix
