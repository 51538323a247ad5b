#include "gui/iptv_app.h"

#include <wx/log.h>

#include "pipeline/core/log.h"

namespace ombrix {
namespace {

void logAssertion(const wxString&, int, const wxString& function, const wxString& condition,
                  const wxString& message) {
    logLine("GUI: Assertion %s failed in %s: %s", condition.utf8_str().data(),
            function.utf8_str().data(), message.utf8_str().data());
}

}  // namespace

bool IPTV_App::OnInit() {
    SetAppDisplayName("Ombrix");
    SetExitOnFrameDelete(false);
    // The toolkit would put its own complaints into message boxes.
    delete wxLog::SetActiveTarget(new wxLogStderr);
    wxSetAssertHandler(logAssertion);
    return true;
}

void IPTV_App::createTrayIcon() {
    taskBarIcon = std::make_unique<TaskBarIcon>(player, *this);
}

void IPTV_App::showSettings() {
    if (!settingsDialog) settingsDialog = new Settings(player);
    settingsDialog->LoadValues();
    present(*settingsDialog);
}

void IPTV_App::toggleStreamInfo(bool mayShow) {
    if (showsStreamInfo()) {
        streamInfoDialog->Hide();
    } else if (mayShow) {
        if (!streamInfoDialog) streamInfoDialog = new StreamInfo(report);
        streamInfoDialog->showReport();
        present(*streamInfoDialog);
    }
}

void IPTV_App::refreshStreamInfo() {
    if (showsStreamInfo()) streamInfoDialog->showReport();
}

void IPTV_App::toggleChannelList(bool mayShow) {
    if (showsChannelList()) {
        channelListDialog->Hide();
    } else if (mayShow) {
        if (!channelListDialog) channelListDialog = new Channel_List(player);
        present(*channelListDialog);
        selectChannel(player.channelTable.current);
    }
}

void IPTV_App::selectChannel(int number) {
    if (showsChannelList()) channelListDialog->SelectChannel(number);
}

// Under a full-screen picture a dialog would take the keys without being seen.
void IPTV_App::present(wxDialog& dialog) const {
    const long style = dialog.GetWindowStyleFlag() & ~wxSTAY_ON_TOP;
    dialog.SetWindowStyleFlag(player.options.fullscreen ? style | wxSTAY_ON_TOP : style);
    if (!dialog.Show()) dialog.Raise();
}

}  // namespace ombrix
