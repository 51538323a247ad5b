// An evening's worth of button pressing, as fast as keys repeat, in every output mode.
// It fails when the player crashes, hangs, or is left with more threads, descriptors or memory.
// Usage: soak [seed [mode...]]
// Each mode has the keys that it has in a run of all of them with the same seed.

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <random>

#include "bench/probes.h"
#include "support/network.h"
#include "support/waiting.h"

namespace ombrix::bench {
namespace {

using namespace std::chrono_literals;
using namespace test;

constexpr int kWarmUpActions = 50;
constexpr int kActionsPerMode = 100;
constexpr auto kKeyRepeat = 30ms;
constexpr auto kDialogWait = 15s;           // for a key to open its dialog, on a busy machine
constexpr long kMemorySlackKb = 12 * 1024;  // the allocator and the GL driver keep a little

struct Level {
    long threads, descriptors, memoryKb;
};

class Soak {
public:
    Soak(const std::string& mode, unsigned seed) : mode(mode), random(seed) {
        writeFile(directory / "channels.txt",
                  "#EXTINF:0,File\n" + TestCard{.colour = kCyan}.path() +
                      "\n#EXTINF:0,Live SD\nudp://@239.1.1.1:1234\n"
                      "#EXTINF:0,Live wide\nrtp://@239.1.1.2:1234\n#EXTINF:0,Gone\ngone.ts\n");
        Environment environment = desktop.environment();
        environment.insert(speakers.environment().begin(), speakers.environment().end());
        player.emplace(Arguments{OMBRIX_EXECUTABLE, "-o", mode},
                       Process::Setup{environment, directory.path(), "", directory / "log"});
    }

    void act(int count) {
        // A recording is toggled on and off, so that no question holds up the keys behind it.
        constexpr const char* kKeys[] = {
            "Up", "Down", "ctrl+BackSpace", "shift+r shift+r", "f", "f", "l", "i",
            "c",  "a",    "space"};
        for (int i = 0; i < count; ++i) {
            const auto next = std::chrono::steady_clock::now() + kKeyRepeat;
            press(kKeys[random() % std::size(kKeys)]);
            if (i == count / 2) saveScreenshot("keys");
            // Now and then a channel gets far enough to show a picture.
            std::this_thread::sleep_until(random() % 12 == 0 ? next + 1700ms : next);
        }
    }

    /// Closes the dialogs, makes sure that the keys still open them and that a recording still
    /// starts and stops, goes to the first channel in a window, and measures when that has played
    /// for a while.
    Level settle() {
        closeDialogs();
        for (const auto& [key, title] : kDialogs) open(key, title);
        closeDialogs();

        press("2");
        require([&] { return caption().starts_with("Ombrix - Channel 2:"); },
                "the live channel did not come");
        press("shift+r");
        require([&] { return isRecording(); }, "the recording did not start");
        press("shift+r");
        require([&] { return !isRecording(); }, "the recording did not stop");

        require(
            [&] {
                if (desktop.area(window()) == Desktop::kScreen) press("f");
                press("1");
                return eventually([&] { return showsFirstChannel(); }, 5s);
            },
            "the picture did not come back");
        std::this_thread::sleep_for(2s);
        saveScreenshot("settled");
        const auto descriptors = std::ranges::distance(
            std::filesystem::directory_iterator("/proc/" + std::to_string(player->id()) + "/fd"));
        return {statusOf(player->id(), "Threads"), descriptors, statusOf(player->id(), "VmRSS")};
    }

    void quit() {
        player->signal(SIGTERM);
        if (player->waitForExit() != 0) fail("it did not end well");
    }

    int logged(std::string_view text) const { return countOf(readText(directory / "log"), text); }

private:
    static constexpr std::pair<const char*, const char*> kDialogs[] = {
        {"l", "^Channel List$"}, {"i", "^Stream Info$"}, {"c", "^Settings$"}};

    std::string window() const { return desktop.findWindow("^Ombrix - "); }

    std::string caption() const {
        const std::string id = window();
        if (id.empty()) return "";
        std::string name = desktop.run("xdotool getwindowname " + id);
        if (name.ends_with('\n')) name.pop_back();
        return name;
    }

    bool isRecording() const { return caption().find(" [Recording]") != std::string::npos; }

    /// Presses the key until its dialog is up. The key toggles the dialog, so a press would close
    /// one that is still on its way: it is pressed only while the dialog is not up, and each press
    /// is given far longer than a dialog takes. One is lost where the last keys still leave the
    /// window in full screen, where lists do not open.
    void open(const char* key, const char* title) {
        require(
            [&] {
                if (!desktop.findWindow(title).empty()) return true;
                if (desktop.area(window()) == Desktop::kScreen) press("f");
                press(key);
                return eventually([&] { return !desktop.findWindow(title).empty(); }, kDialogWait);
            },
            std::string("the key did not open ") + title, 3 * kDialogWait);
    }

    /// As the window manager's close button does.
    void closeDialogs() {
        for (const auto& [key, title] : kDialogs) {
            require(
                [&, title = title] {
                    const std::string dialog = desktop.findWindow(title);
                    if (!dialog.empty()) desktop.run("wmctrl -i -c " + dialog);
                    return dialog.empty();
                },
                std::string("it would not close ") + title);
        }
    }

    bool showsFirstChannel() const {
        const auto area = desktop.area(window());
        return area && *area != Desktop::kScreen &&
               looksLike(
                   desktop.pixel(area->x + area->width * 2 / 5, area->y + area->height * 2 / 5),
                   kCyan);
    }

    void press(const std::string& keys) {
        require(
            [&] {
                // A question may be open when one of a pair of keys went to a window that was
                // closing.
                const std::string question = desktop.findWindow("^Recording in progress");
                if (!question.empty())
                    desktop.run("xdotool windowactivate " + question + " key alt+y");
                return !desktop
                            .run(
                                "xdotool search --onlyvisible --name '^Ombrix - ' windowactivate "
                                "getactivewindow getwindowname | grep '^Ombrix - '")
                            .empty();
            },
            "no window takes keys");
        desktop.run("xdotool key " + keys);
    }

    void require(auto condition, const std::string& failure,
                 std::chrono::milliseconds limit = 30s) {
        if (!eventually([&] { return player->exitCode() || condition(); }, limit)) {
            fail(answersKeys() ? failure : failure + ", and it answers no key");
        }
        if (const auto code = player->exitCode()) fail("it ended with " + std::to_string(*code));
    }

    /// Whether the player still takes keys, as the caption shows it for one that changes the
    /// picture's shape. A player that hangs would leave every key unanswered, and what waited for
    /// a key would seem to be at fault.
    bool answersKeys() const {
        const std::string before = caption();
        desktop.run("xdotool search --onlyvisible --name '^Ombrix - ' windowactivate");
        desktop.run("xdotool key a");
        return eventually(
            [&] {
                const std::string now = caption();
                return !now.empty() && now != before;
            },
            kDialogWait);
    }

    /// For a look afterwards: the last of each kind stays in the build folder.
    void saveScreenshot(const std::string& when) const {
        desktop.saveScreenshot("build/soak-" + mode + "-" + when + ".png");
    }

    [[noreturn]] void fail(const std::string& failure) const {
        desktop.saveScreenshot("build/soak-failure.png");
        throw std::runtime_error(failure + ":\n" + shell("tail -n 40 " + directory / "log"));
    }

    std::string mode;
    std::mt19937 random;
    TempDir directory;
    Desktop desktop;
    Speakers speakers;
    std::optional<Process> player;
};

bool soakMode(const std::string& mode, unsigned seed) {
    const TestCard wide{
        .colour = kMagenta, .video = kH264, .audio = kAc3, .size = "1280x720", .aspect = "16:9"};
    const Sender first("239.1.1.1:1234", toDatagrams(readBytes(TestCard{}.path())));
    const Sender second("239.1.1.2:1234", toDatagrams(readBytes(wide.path()), true));
    const auto start = std::chrono::steady_clock::now();
    Soak soak(mode, seed);
    soak.act(kWarmUpActions);
    // The middle figure tells a level that is still being reached from one that keeps rising.
    const Level before = soak.settle();
    soak.act(kActionsPerMode / 2);
    const Level middle = soak.settle();
    soak.act(kActionsPerMode / 2);
    const Level after = soak.settle();
    soak.quit();

    const bool level = after.threads <= before.threads && after.descriptors <= before.descriptors &&
                       after.memoryKb <= before.memoryKb + kMemorySlackKb;
    std::printf(
        "%-13s %3d channel changes, %2d recordings; threads %ld %ld %ld, descriptors %ld %ld %ld, "
        "memory %ld %ld %ld MB, %lds%s\n",
        mode.c_str(), soak.logged("Set channel to"), soak.logged("Recording to"), before.threads,
        middle.threads, after.threads, before.descriptors, middle.descriptors, after.descriptors,
        before.memoryKb / 1024, middle.memoryKb / 1024, after.memoryKb / 1024,
        static_cast<long>(std::chrono::duration_cast<std::chrono::seconds>(
                              std::chrono::steady_clock::now() - start)
                              .count()),
        level ? "" : "  NOT LEVEL");
    std::fflush(stdout);
    return level;
}

}  // namespace
}  // namespace ombrix::bench

int main(int argc, char** argv) try {
    ombrix::test::enterPrivateNetwork(argv);
    const unsigned seed = argc > 1 ? std::stoul(argv[1]) : 1;
    const std::vector<std::string> chosen(argv + std::min(argc, 2), argv + argc);
    constexpr const char* kModes[] = {"overlay", "gdi", "opengl", "opengl_nopbo", "direct3d"};
    for (const std::string& mode : chosen) {
        if (std::ranges::count(kModes, mode) == 0) throw std::runtime_error("no mode " + mode);
    }
    bool level = true;
    for (unsigned i = 0; i < std::size(kModes); ++i) {
        if (chosen.empty() || std::ranges::count(chosen, kModes[i]) != 0) {
            level &= ombrix::bench::soakMode(kModes[i], seed + i);
        }
    }
    return level ? 0 : 1;
} catch (const std::exception& failure) {
    std::fprintf(stderr, "FAILED: %s\n", failure.what());
    return 1;
}
