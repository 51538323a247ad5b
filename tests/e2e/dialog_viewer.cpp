/*
 * Finds the player's windows by title and sends them keys and clicks, with xdotool and xprop run
 * on the test's desktop. Titles become window ids in dialog(), on which the other checks rest, and
 * most steps poll with eventually because the player, the window manager and the X server each act
 * in their own time. pressIn, typeIn and clickIn give the window the focus first, and choosePath
 * is built on them. The network sender and the tray are members, so they outlive the call that
 * starts them.
 */
#include "e2e/dialog_viewer.h"

#include <csignal>
#include <sstream>

#include "pipeline/core/locked_string.h"

namespace ombrix::test {

// The log is read after the base class has finished, so lines written up to then count too. One
// match anywhere fails the test, whatever the test itself checked.
void DialogTest::TearDown() {
    ViewerTest::TearDown();
    EXPECT_THAT(log(), testing::Not(testing::ContainsRegex("WARNING|CRITICAL|Assertion|Debug:")));
}

void DialogTest::watchFile(const Arguments& arguments) {
    writeChannels({{"News", TestCard{}.path()}, {"More news", TestCard{}.path()}});
    launch(arguments);
    ASSERT_TRUE(showsCard(kRed));
}

void DialogTest::watchLive(const Arguments& arguments) {
    const std::string group = "239.1.1.1:1234";
    writeChannels({{"Live", "udp://@" + group}, {"Sport", TestCard{.colour = kCyan}.path()}});
    // The sender runs before the player is launched, so the stream is already there to be joined.
    // Calling this again, as a loop over players does, ends the former sender and starts a new
    // one.
    sender.emplace(group, toDatagrams(readBytes(TestCard{}.path())), true);
    launch(arguments);
    ASSERT_TRUE(showsCard(kRed));
}

std::string DialogTest::dialog(const std::string& title) const {
    // The title is used as a regular expression that must match the whole name: "Settings" does
    // not find "Settings - x", while "Ombrix - .*" finds any title that begins so.
    return desktop.findWindow("^" + title + "$");
}

std::optional<Rect> DialogTest::areaOf(const std::string& title) const {
    std::optional<Rect> area;
    // The lambda both stores the area and returns it as the condition. The outcome can be dropped,
    // since area is still empty if the time runs out.
    static_cast<void>(eventually([&] { return area = desktop.area(dialog(title)); }));
    return area;
}

testing::AssertionResult DialogTest::opens(const std::string& title) const {
    return testing::AssertionResult(eventually([&] { return isOpen(title); })) << title;
}

// Succeeds at once if the window was not open, so a caller that means to see it close must first
// know that it was there.
testing::AssertionResult DialogTest::closes(const std::string& title) const {
    return testing::AssertionResult(eventually([&] { return !isOpen(title); })) << title;
}

namespace {

/// Where a window is in the window manager's stacking order, the bottom one first; none when it is
/// not there (EWMH 1.5, _NET_CLIENT_LIST_STACKING).
std::optional<std::size_t> stackingPlace(const Desktop& desktop, const std::string& window) {
    // An empty id means that no window was found, and std::stoul would throw on it.
    if (window.empty()) return std::nullopt;
    std::istringstream list(desktop.run("xprop -root _NET_CLIENT_LIST_STACKING | cut -d# -f2"));
    // Ids from xdotool are decimal and those in the list hexadecimal, so they are compared as
    // numbers: in " 0x1a00003, 0x2200007" the window 27262979 is at place 0.
    const unsigned long wanted = std::stoul(window);
    std::size_t place = 0;
    for (std::string id; std::getline(list >> std::ws, id, ','); ++place) {
        if (std::stoul(id, nullptr, 16) == wanted) return place;
    }
    return std::nullopt;
}

}  // namespace

testing::AssertionResult DialogTest::isAbovePlayer(const std::string& title) const {
    std::string seen;
    const bool above = eventually([&] {
        const auto box = stackingPlace(desktop, dialog(title));
        const auto video = stackingPlace(desktop, window());
        seen = desktop.run("xprop -root _NET_CLIENT_LIST_STACKING");
        // A higher place is nearer the top. If either window is missing from the list, the attempt
        // fails and is repeated.
        return box && video && *box > *video;
    });
    return testing::AssertionResult(above) << title << " in " << seen;
}

testing::AssertionResult DialogTest::isInFront(const std::string& title) const {
    if (auto above = isAbovePlayer(title); !above) return above;
    std::string focus;
    const bool focused = eventually([&] {
        focus = desktop.run("xdotool getwindowfocus");
        // The command's output ends in a newline, which the id from dialog() lacks.
        return focus == dialog(title) + "\n";
    });
    return testing::AssertionResult(focused) << title << " lacks the focus, which has " << focus;
}

bool DialogTest::activate(const std::string& title) const {
    return desktop.activate(dialog(title));
}

void DialogTest::focus(const std::string& title) const {
    ASSERT_TRUE(eventually([&] { return activate(title); })) << title;
}

void DialogTest::pressIn(const std::string& title, const std::string& keys) const {
    focus(title);
    desktop.run("xdotool key " + keys);
}

void DialogTest::typeIn(const std::string& title, const std::string& text) const {
    focus(title);
    // The single quotes keep the shell from changing the text, which must therefore hold none
    // itself, and "--" lets it begin with a dash.
    desktop.run("xdotool type -- '" + text + "'");
}

void DialogTest::clickIn(const std::string& title, int x, int y, int clicks) const {
    focus(title);
    const std::optional<Rect> area = areaOf(title);
    ASSERT_TRUE(area) << title;
    // The coordinates count from the window's corner: with the window at 100,50, a click at 80,10
    // goes to 180,60. The short delay makes two clicks a double click.
    desktop.run(formatText("xdotool mousemove %d %d click --repeat %d --delay 1 1", area->x + x,
                           area->y + y, clicks));
}

// A selector works through what was typed, completing it against the folders on its way, before it
// takes the Return: under load that has been more than half a minute later. Now and then it drops
// the Return, so one that is still open after the usual wait gets another. A Return sent sooner
// could come just as the selector closes, and reach the window that it hands the focus back to.
void DialogTest::choosePath(const std::string& title, const std::string& path) const {
    pressIn(title, "ctrl+l ctrl+a");
    typeIn(title, path);
    ASSERT_TRUE(eventually(
        [&] {
            // Looks once and does not insist, because the selector may have closed since the last
            // attempt; then no Return is sent and the wait below succeeds at once.
            if (activate(title)) desktop.run("xdotool key Return");
            return eventually([&] { return !isOpen(title); });
        },
        std::chrono::minutes(2)))
        << title;
}

void DialogTest::startTray() {
    tray.emplace(Arguments{"trayer", "--edge", "bottom", "--align", "left", "--widthtype", "pixel",
                           "--width", "60"},
                 Process::Setup{desktop.environment(), "", "/dev/null", "/dev/null"});
}

// The icon and the menu share one window name and are told apart by height: over 100 pixels is the
// menu, anything less the icon.
std::optional<Rect> DialogTest::trayWindow(bool menu) const {
    std::istringstream ids(desktop.run("xdotool search --onlyvisible --name '^ombrix$'"));
    for (std::string id; ids >> id;) {
        // A window that goes between the search and this look gets an empty Rect, which the test
        // for y > 0 then skips.
        const Rect area = desktop.area(id).value_or(Rect{});
        if (area.y > 0 && area.width >= 16 && (area.height > 100) == menu) return area;
    }
    return std::nullopt;
}

Rect DialogTest::openTrayMenu() const {
    std::optional<Rect> icon, menu;
    if (eventually([&] { return icon = trayWindow(false); })) {
        // An accepted icon is at least 16 pixels wide, so 8 from its left edge is still on it.
        desktop.run(formatText("xdotool mousemove %d %d click 3", icon->x + 8, icon->y + 8));
        EXPECT_TRUE(eventually([&] { return menu = trayWindow(true); }));
    }
    // Throws if no menu appeared, so a test cannot go on with a made-up area.
    return menu.value();
}

void DialogTest::chooseInTray(const std::string& keys) const {
    openTrayMenu();
    desktop.run("xdotool key " + keys);
    ASSERT_TRUE(eventually([&] { return !trayWindow(true); }));
}

std::string DialogTest::quitAndReadSettings() {
    player->signal(SIGTERM);
    // The file is read only after the exit, when the player can no longer be writing it.
    EXPECT_EQ(player->waitForExit(), 0);
    return readText(directory / "ombrix.ini");
}

}  // namespace ombrix::test
