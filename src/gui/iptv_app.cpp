#include "gui/iptv_app.h"

#include <wx/aboutdlg.h>
#include <wx/generic/aboutdlgg.h>
#include <wx/log.h>

#include "gui/icons.h"
#include "gui/owner.h"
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

void IPTV_App::followVideoWindow() {
    setOwnerOfAll(videoWindow());
}

// Not GTK's own about box, which has no window that the player could own.
void IPTV_App::showAbout() {
    wxAboutDialogInfo about;
    about.SetVersion(OMBRIX_VERSION);
    about.SetDescription(
        "Ombrix is a free, opensource, SDL based IP TV player.\n"
        "It supports MPEG2 and h264 transport streams.");
    about.SetIcon(aboutIcon());
    auto* box = new wxGenericAboutDialog(about);  // which goes when it is closed
    present(*box);
}

// Owned by the video window, a dialog shows above it also in full screen and when kept on top, and
// stays there when the player is clicked.
void IPTV_App::present(wxDialog& dialog) const {
    setOwner(dialog, videoWindow());
    if (!dialog.Show()) dialog.Raise();
}

}  // namespace ombrix
