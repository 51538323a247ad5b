#include "gui/gui_thread.h"

#include <wx/init.h>

#include <cstdlib>
#include <filesystem>
#include <thread>
#include <utility>

#include "gui/iptv_app.h"
#include "platform/window.h"
#include "platform/x_errors.h"

namespace ombrix {
namespace {

constexpr std::chrono::seconds kHaltLimit{3};

// An address that is set, even to nothing, is the only one looked at.
bool hasSessionBus() {
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS")) return *address != '\0';
    const char* directory = std::getenv("XDG_RUNTIME_DIR");
    std::error_code error;
    return directory && std::filesystem::exists(std::filesystem::path(directory) / "bus", error);
}

}  // namespace

GuiThread::GuiThread() {
    setenv("GDK_BACKEND", "x11", 1);  // where the video window is, and the tray
    setenv("GDK_GL", "disable", 1);   // or GTK loads a driver that doubles the memory in use
    // Without a bus a file selector cannot store its preferences, and warns about each.
    if (!hasSessionBus()) setenv("GSETTINGS_BACKEND", "memory", 0);
    // The toolkit would do these two itself, among running threads.
    setenv("G_FILENAME_ENCODING", "UTF-8", 0);
    unsetenv("DESKTOP_STARTUP_ID");
}

void GuiThread::prepare(Player& player, StreamReport& report) {
    if (!platform::hasDisplay()) return;
    state = State::Dormant;
    body = [this, &player, &report] { guiThread(player, report); };
}

void GuiThread::guiThread(Player& player, StreamReport& report) {
    platform::useOwnErrorHandler();
    auto* app = new IPTV_App(player, report);  // the toolkit takes it over
    wxApp::SetInstance(app);
    app->CallAfter([this, app] { beginTasks(*app); });

    // The player's arguments are not the toolkit's.
    char name[] = "ombrix";
    char* arguments[] = {name, nullptr};
    int count = 1;
    wxEntry(count, arguments);  // returns only when the toolkit cannot start
    markStopped();
}

void GuiThread::beginTasks(IPTV_App& app) {
    const std::lock_guard lock(mutex);
    guiApp = &app;
    state = State::Running;
    for (Task& task : std::exchange(earlyTasks, {})) hand(std::move(task));
}

void GuiThread::post(Task task) {
    if (const std::lock_guard lock(mutex); state == State::Dormant) {
        std::thread(body).detach();
        state = State::Starting;
    }
    postIfStarted(std::move(task));
}

void GuiThread::postIfStarted(Task task) {
    const std::lock_guard lock(mutex);
    if (state == State::Starting) earlyTasks.push_back(std::move(task));
    if (state == State::Running) hand(std::move(task));
}

void GuiThread::hand(Task task) {
    guiApp->CallAfter([app = guiApp, task = std::move(task)] { task(*app); });
}

bool GuiThread::isAlive() const {
    const std::lock_guard lock(mutex);
    return state != State::Stopped;
}

void GuiThread::markStopped() {
    const std::lock_guard lock(mutex);
    state = State::Stopped;
    stopped.notify_one();
}

void GuiThread::halt() {
    postIfStarted([this](IPTV_App&) {
        markStopped();
        for (;;) std::this_thread::sleep_for(std::chrono::hours(24));
    });
    std::unique_lock lock(mutex);
    if (state == State::Dormant) state = State::Stopped;
    stopped.wait_for(lock, kHaltLimit, [this] { return state == State::Stopped; });
}

}  // namespace ombrix
