#pragma once

#include <wx/taskbar.h>

#include "app/player.h"

namespace ombrix {

class IPTV_App;

/// The icon in the desktop's tray, and its menu. What a command does to the player is left to the
/// main loop.
class TaskBarIcon : private wxTaskBarIcon {
public:
    TaskBarIcon(Player& player, IPTV_App& app);

private:
    struct Item;
    static const Item kItems[];

    wxMenu* CreatePopupMenu() override;
    void handToMainLoop(void (*command)(Player&));

    void OnMute();
    void OnFullscreen();
    void OnAlwaysOnTop();
    void OnChannelSurfing();
    void OnPostprocessing();
    void OnRecording();
    void OnChannelList();
    void OnStreamInfo();
    void OnSettings();
    void OnAbout();
    void OnExit();

    bool OnUpdateMute() const { return player.muted; }
    bool OnUpdateFullscreen() const { return player.options.fullscreen; }
    bool OnUpdateAlwaysOnTop() const { return player.alwaysOnTop; }
    bool OnUpdateChannelSurfing() const { return player.surfing; }
    bool OnUpdatePostprocessing() const { return player.options.ppenabled; }
    bool OnUpdateRecording() const { return player.options.recording; }
    bool OnUpdateChannelList() const;
    bool OnUpdateStreamInfo() const;

    Player& player;
    IPTV_App& app;
};

}  // namespace ombrix
