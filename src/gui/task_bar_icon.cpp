#include "gui/task_bar_icon.h"

#include <wx/menu.h>

#include "app/channels.h"
#include "app/controls.h"
#include "app/quit.h"
#include "app/video_window.h"
#include "gui/icons.h"
#include "gui/iptv_app.h"

namespace ombrix {
namespace {

enum MenuId {
    ID_CHANNEL_LIST = 1001,
    ID_STREAM_INFO,
    ID_CHANNEL_SURFING,
    ID_MUTE,
    ID_RECORDING,
    ID_FULLSCREEN,
    ID_ALWAYS_ON_TOP,
    ID_SETTINGS,
    ID_POSTPROCESSING,
};

}  // namespace

struct TaskBarIcon::Item {
    int id = wxID_SEPARATOR;
    const char* label = "";
    void (TaskBarIcon::*command)() = nullptr;
    bool (TaskBarIcon::*isChecked)() const = nullptr;
};

// A silent player's menu begins at "Recording".
const TaskBarIcon::Item TaskBarIcon::kItems[] = {
    {ID_MUTE, "&Mute", &TaskBarIcon::OnMute, &TaskBarIcon::OnUpdateMute},
    {ID_FULLSCREEN, "&Fullscreen", &TaskBarIcon::OnFullscreen, &TaskBarIcon::OnUpdateFullscreen},
    {ID_ALWAYS_ON_TOP, "Always on top", &TaskBarIcon::OnAlwaysOnTop,
     &TaskBarIcon::OnUpdateAlwaysOnTop},
    {},
    {ID_CHANNEL_SURFING, "Channel &surfing", &TaskBarIcon::OnChannelSurfing,
     &TaskBarIcon::OnUpdateChannelSurfing},
    {},
    {ID_POSTPROCESSING, "Postprocessing", &TaskBarIcon::OnPostprocessing,
     &TaskBarIcon::OnUpdatePostprocessing},
    {},
    {ID_RECORDING, "&Recording", &TaskBarIcon::OnRecording, &TaskBarIcon::OnUpdateRecording},
    {},
    {ID_CHANNEL_LIST, "Channel &list", &TaskBarIcon::OnChannelList,
     &TaskBarIcon::OnUpdateChannelList},
    {ID_STREAM_INFO, "S&tream info", &TaskBarIcon::OnStreamInfo, &TaskBarIcon::OnUpdateStreamInfo},
    {},
    {ID_SETTINGS, "Se&ttings", &TaskBarIcon::OnSettings},
    {},
    {wxID_ABOUT, "&About", &TaskBarIcon::OnAbout},
    {},
    {wxID_EXIT, "E&xit", &TaskBarIcon::OnExit},
};

TaskBarIcon::TaskBarIcon(Player& player, IPTV_App& app) : player(player), app(app) {
    SetIcon(applicationIcon(), "");
    for (const Item& item : kItems) {
        if (!item.command) continue;
        Bind(
            wxEVT_MENU, [this, &item](wxCommandEvent&) { (this->*item.command)(); }, item.id);
    }
}

wxMenu* TaskBarIcon::CreatePopupMenu() {
    const Item* item = kItems;
    if (player.options.silent) item = std::ranges::find(kItems, ID_RECORDING, &Item::id);
    auto* menu = new wxMenu;
    for (; item != std::end(kItems); ++item) {
        if (item->isChecked) {
            menu->AppendCheckItem(item->id, item->label)->Check((this->*item->isChecked)());
        } else if (item->command) {
            // Made with its id, "Exit" would show GTK's stock shortcut, which the player lacks.
            menu->Append(wxID_ANY, item->label)->SetId(item->id);
        } else {
            menu->AppendSeparator();
        }
    }
    return menu;
}

void TaskBarIcon::handToMainLoop(void (*command)(Player&)) {
    player.tasks.post([&player = player, command] { command(player); });
}

void TaskBarIcon::OnMute() {
    handToMainLoop(toggleMute);
}

void TaskBarIcon::OnFullscreen() {
    handToMainLoop(toggleFullscreen);
}

void TaskBarIcon::OnAlwaysOnTop() {
    handToMainLoop(toggleAlwaysOnTop);
}

void TaskBarIcon::OnChannelSurfing() {
    handToMainLoop(toggleSurfing);
}

void TaskBarIcon::OnPostprocessing() {
    handToMainLoop([](Player& p) { p.options.ppenabled = !p.options.ppenabled; });
}

void TaskBarIcon::OnRecording() {
    handToMainLoop(toggleRecording);
}

void TaskBarIcon::OnChannelList() {
    app.toggleChannelList(true);
}

void TaskBarIcon::OnStreamInfo() {
    app.toggleStreamInfo(true);
}

void TaskBarIcon::OnSettings() {
    app.showSettings();
}

void TaskBarIcon::OnAbout() {
    app.showAbout();
}

void TaskBarIcon::OnExit() {
    handToMainLoop([](Player& p) { p.options.timer = kQuitRequest; });
}

bool TaskBarIcon::OnUpdateChannelList() const {
    return app.showsChannelList();
}

bool TaskBarIcon::OnUpdateStreamInfo() const {
    return app.showsStreamInfo();
}

}  // namespace ombrix
