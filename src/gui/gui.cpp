#include "gui/gui.h"

#include <wx/filedlg.h>
#include <wx/richmsgdlg.h>

#include <future>

#include "gui/iptv_app.h"
#include "gui/owner.h"
#include "platform/process.h"
#include "platform/tray.h"

namespace ombrix {
namespace {

constexpr std::chrono::milliseconds kSignalCheckInterval{20};

struct Answer {
    int button = wxID_CANCEL;
    std::string path;
};

/// Shows a modal box of the video window's on the GUI thread and waits for the viewer. A quit
/// signal takes the box away unanswered, and stays pending. None when there is no toolkit to show
/// it.
std::optional<Answer> awaitAnswer(GuiThread& thread, auto makeBox) {
    struct Request {
        std::promise<Answer> answer;
        wxDialog* openBox = nullptr;  // the GUI thread's
    };
    if (platform::quitSignalPending()) return Answer{};
    const auto request = std::make_shared<Request>();
    auto answer = request->answer.get_future();
    thread.post([request, makeBox](IPTV_App& app) {
        const auto box = makeBox();
        // A file selector has its window from the start, a message box only once it shows.
        setOwner(*box, app.videoWindow());
        box->Bind(wxEVT_INIT_DIALOG, [&box = *box, &app](wxInitDialogEvent& event) {
            setOwner(box, app.videoWindow());
            event.Skip();
        });
        request->openBox = box.get();
        Answer given{box->ShowModal()};
        request->openBox = nullptr;
        if constexpr (requires { box->GetPath(); }) given.path = box->GetPath().utf8_string();
        request->answer.set_value(given);
    });

    while (thread.isAlive()) {
        if (platform::quitSignalPending()) {
            thread.post([request](IPTV_App&) {
                wxDialog* box = request->openBox;
                if (box && box->IsModal()) box->EndModal(wxID_CANCEL);
            });
            return Answer{};
        }
        if (answer.wait_for(kSignalCheckInterval) == std::future_status::ready) return answer.get();
    }
    return std::nullopt;
}

// Not GTK's own message box, which cannot be taken away again.
std::optional<Answer> awaitMessage(GuiThread& thread, const std::string& caption,
                                   const std::string& text, long style) {
    return awaitAnswer(thread, [=] {
        auto box = std::make_unique<wxGenericMessageDialog>(nullptr, toWx(text), toWx(caption),
                                                            style | wxCENTRE);
        // Escape and the close box leave things as they are; left to itself, the box takes them
        // for its first button, which is Yes.
        if (style & wxNO) box->SetEscapeId(wxID_NO);
        return box;
    });
}

}  // namespace

void Gui::createTrayIcon() {
    trayWatch = platform::watchForTray([this] { thread.post(&IPTV_App::createTrayIcon); });
}

void Gui::shutdownGui() {
    trayWatch = {};
    thread.halt();
}

void Gui::showSettings() {
    thread.post(&IPTV_App::showSettings);
}

void Gui::toggleStreamInfo(bool mayShow) {
    thread.post([mayShow](IPTV_App& app) { app.toggleStreamInfo(mayShow); });
}

void Gui::refreshStreamInfo() {
    thread.post(&IPTV_App::refreshStreamInfo);
}

void Gui::toggleChannelList(bool mayShow) {
    thread.post([mayShow](IPTV_App& app) { app.toggleChannelList(mayShow); });
}

void Gui::followVideoWindow() {
    thread.postIfStarted(&IPTV_App::followVideoWindow);
}

void Gui::selectChannel(int number) {
    thread.postIfStarted([number](IPTV_App& app) { app.selectChannel(number); });
}

bool Gui::ask(const std::string& caption, const std::string& question) {
    const auto answer = awaitMessage(thread, caption, question, wxYES_NO | wxICON_QUESTION);
    return answer ? answer->button == wxID_YES : UserInterface::ask(caption, question);
}

void Gui::showError(const std::string& text) {
    UserInterface::showError(text);  // for whoever is not in front of the screen
    awaitMessage(thread, "Error", text, wxOK | wxICON_ERROR);
}

std::string Gui::chooseFile() {
    const auto answer = awaitAnswer(thread, [] {
        return std::make_unique<wxFileDialog>(
            nullptr, "Choose file", "", "",
            "MPEG transport stream (*.ts)|*.ts|MPEG Transport stream (*.mpg)|*.mpg",
            wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    });
    return answer && answer->button == wxID_OK ? answer->path : "";
}

}  // namespace ombrix
