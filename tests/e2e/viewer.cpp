/*
 * Runs the player as a child process and judges it from outside, by its log, window, pixels and
 * tones. Most checks hand settles a closure that names the present fault, and it is run again
 * until it returns an empty string or the waiting ends. A test writes its channel list first, then
 * launches, then alternates input with checks. ViewerTest puts its desktop's and speakers'
 * variables into the environment on construction, and launch passes that environment on, so a
 * later change reaches only the next player.
 */
#include "e2e/viewer.h"

#include <csignal>
#include <sstream>

#include "pipeline/core/locked_string.h"

namespace ombrix::test {
namespace {

/// `fault` says what is still wrong, or nothing.
testing::AssertionResult settles(auto fault) {
    // Kept outside the closure so that the failure tells what was wrong at the last try.
    std::string last;
    if (eventually([&] { return (last = fault()).empty(); })) return testing::AssertionSuccess();
    return testing::AssertionFailure() << last;
}

std::string say(const auto&... parts) {
    std::ostringstream text;
    (text << ... << parts);
    return text.str();
}

struct Spot {
    int x, y;
    Colour colour;
};

// Spots are relative to the window's corner. An empty result means that all of them match, which
// is what settles takes for success.
std::string firstWrong(const Desktop& desktop, const Rect& window, const std::vector<Spot>& spots) {
    for (const auto& [x, y, colour] : spots) {
        const Colour seen = desktop.pixel(window.x + x, window.y + y);
        if (!looksLike(seen, colour)) {
            return say("at ", x, ",", y, " of ", window, " is ", seen, " and not ", colour);
        }
    }
    return "";
}

}  // namespace

void PlayerTest::TearDown() {
    // After a failure the player is not asked to end in good order, as it may be in any state.
    if (player && !player->exitCode() && !HasFailure()) {
        player->signal(SIGTERM);
        EXPECT_EQ(player->waitForExit(), 0);
    }
    player.reset();
    // Asked anew, because the exit check above may itself have failed.
    if (HasFailure()) std::cerr << "The player's log:\n" << log();
}

void PlayerTest::writeChannels(const std::vector<Channel>& channels) const {
    std::string list = "#EXTM3U\n";
    for (const auto& [name, address] : channels)
        list += "#EXTINF:0," + name + "\n" + address + "\n";
    writeFile(directory / "channels.txt", list);
}

void PlayerTest::launch(const Arguments& arguments) {
    Arguments command = {executable};
    command.insert(command.end(), arguments.begin(), arguments.end());
    // The old player goes before its log does, so that logged() counts only lines of the new one.
    player.reset();
    std::filesystem::remove(logs / "stderr");
    player.emplace(command,
                   Process::Setup{environment, directory.path(), logs / "stdout", logs / "stderr"});
}

std::filesystem::path PlayerTest::meantSdl() {
    const char* chosen = std::getenv("OMBRIX_PLAYER_SDL");
    return chosen ? chosen : OMBRIX_LINKED_SDL;
}

// Needs a launched player. A line of the maps ends with the mapped file's path, so the text from
// the first slash on is the path; a suffix as in libSDL-1.2.so.0 matches too.
std::string PlayerTest::loadedSdl() const {
    std::istringstream maps(readText(formatText("/proc/%d/maps", player->id())));
    for (std::string line; std::getline(maps, line);) {
        const auto path = line.find('/');
        if (path != line.npos && line.find("/libSDL-1.2.so", path) != line.npos) {
            return line.substr(path);
        }
    }
    return "";
}

// Counts over the whole log since launch, so lines written before the call count as well.
testing::AssertionResult PlayerTest::logged(const std::string& text, int times) const {
    return settles([&] { return countOf(log(), text) >= times ? "" : "not logged: " + text; });
}

// Looks once, without waiting, and not into subfolders. Sorted, since a directory is listed in no
// particular order.
std::vector<std::string> PlayerTest::recordings(const std::string& folder) const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory / folder)) {
        if (entry.path().extension() == ".ts") names.push_back(entry.path().filename());
    }
    std::ranges::sort(names);
    return names;
}

ViewerTest::ViewerTest() {
    for (const Environment& more : {desktop.environment(), speakers.environment()}) {
        // Replaces the base class's defaults, such as the empty DISPLAY.
        for (const auto& [name, value] : more) environment[name] = value;
    }
}

void ViewerTest::TearDown() {
    // The screenshot comes before the base class drops the player, while its window can still be
    // there.
    if (HasFailure()) {
        std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
        // A parameterised test's name holds a slash, which would be read as a folder: Name/3
        // becomes Name_3.
        std::ranges::replace(name, '/', '_');
        desktop.saveScreenshot(say(OMBRIX_SCREENSHOT_DIRECTORY, "/", name, ".png"));
    }
    PlayerTest::TearDown();
}

// The text goes into the command as it is, so it may hold several keys or options such as
// --repeat. Returning does not mean that the player has handled them.
void ViewerTest::press(const std::string& keys) const {
    ASSERT_TRUE(eventually([&] { return desktop.activate(window()); }));
    desktop.run("xdotool key " + keys);
}

void ViewerTest::mouse(const std::string& commands) const {
    std::optional<Rect> area;
    ASSERT_TRUE(eventually([&] { return area = windowArea(); }));
    desktop.run(say("xdotool mousemove ", area->x + 100, " ", area->y + 100, " ", commands));
}

// Keeps the newline that ends xdotool's output, so a test can pin a caption's end with \n.
std::string ViewerTest::caption() const {
    const std::string id = window();
    return id.empty() ? "" : desktop.run("xdotool getwindowname " + id);
}

testing::AssertionResult ViewerTest::captionHas(const std::string& text) const {
    return settles([&] {
        const std::string seen = caption();
        return seen.find(text) != seen.npos ? "" : "the caption is: " + seen;
    });
}

testing::AssertionResult ViewerTest::captionLacks(const std::string& text) const {
    return settles([&] {
        const std::string seen = caption();
        // An empty caption means no window, which must not pass for a caption without the text.
        return !seen.empty() && seen.find(text) == seen.npos ? "" : "the caption is: " + seen;
    });
}

testing::AssertionResult ViewerTest::windowSizeIs(int width, int height) const {
    return settles([&] {
        const Rect area = windowArea().value_or(Rect{});
        return area.width == width && area.height == height ? "" : say("the window is ", area);
    });
}

testing::AssertionResult ViewerTest::isOnTop(bool expected) const {
    const bool reached = eventually([&] {
        const std::string id = window();
        const std::string state = id.empty() ? "" : desktop.run("xprop _NET_WM_STATE -id " + id);
        // Without the check for an empty state, a missing window would pass as one that is not on
        // top.
        return !state.empty() && (countOf(state, "_NET_WM_STATE_ABOVE") == 1) == expected;
    });
    return testing::AssertionResult(reached);
}

testing::AssertionResult ViewerTest::showsAt(int x, int y, Colour colour) const {
    return settles([&] {
        const auto area = windowArea();
        return area ? firstWrong(desktop, *area, {{x, y, colour}}) : "no window";
    });
}

testing::AssertionResult ViewerTest::showsCard(Colour colour, std::optional<Rect> part) const {
    return settles([&]() -> std::string {
        // Read anew at each try, as the window may still be changing its size.
        const auto area = windowArea();
        if (!area) return "no window";
        const auto [x, y, w, h] = part.value_or(Rect{0, 0, area->width, area->height});
        // Close to where the quarters meet, and on the very edges.
        const int near = 12;
        const int in = edgeSlackPixels;
        // The colour is the upper left quarter, with green to its right, blue below and a yellow
        // rim. For 768x576 the quarters meet at 384,288, so the first spot is 372,192 and its
        // green neighbour 396,192.
        std::vector<Spot> spots = {
            {x + w / 2 - near, y + h / 3, colour},  {x + w / 3, y + h / 2 - near, colour},
            {x + w / 2 + near, y + h / 3, kGreen},  {x + w / 3, y + h / 2 + near, kBlue},
            {x + w * 2 / 3, y + h * 2 / 3, kWhite}, {x + in, y + in, kYellow},
            {x + w - 1 - in, y + h / 3, kYellow},   {x + w / 3, y + h - 1 - in, kYellow}};
        // Both sides are probed, so a part set off from the left must leave room on the right too:
        // 200 wide bars around a width of 400 are looked at in columns 199 and 600.
        if (x > 0)
            spots.insert(spots.end(), {{x - 1 - in, y + h / 3, kBlack}, {x + w + in, y, kBlack}});
        if (y > 0)
            spots.insert(spots.end(), {{x + w / 3, y - 1 - in, kBlack}, {x, y + h + in, kBlack}});
        return firstWrong(desktop, *area, spots);
    });
}

testing::AssertionResult ViewerTest::pictureMoves() const {
    const Rect area = windowArea().value_or(Rect{});
    // Waiting for white, then black, then white takes in a whole change, whatever the square shows
    // at first.
    for (const Colour colour : {kWhite, kBlack, kWhite}) {
        const auto result = settles([&] {
            return firstWrong(desktop, area, {{area.width / 2, area.height / 2, colour}});
        });
        if (!result) return result;
    }
    return testing::AssertionSuccess();
}

testing::AssertionResult ViewerTest::sounds(int leftHz, int rightHz, double volume) const {
    return settles([&] {
        const double left = speakers.leftLevel(leftHz) / kToneLevel;
        const double right = speakers.rightLevel(rightHz) / kToneLevel;
        // The slack grows with the volume: 0.01 for silence, 0.025 at half and 0.04 at full level.
        const double tolerance = 0.01 + 0.03 * volume;
        return std::abs(left - volume) < tolerance && std::abs(right - volume) < tolerance
                   ? ""
                   : say("the tones are at ", left, " and ", right);
    });
}

}  // namespace ombrix::test
