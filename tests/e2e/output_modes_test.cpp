/*
 * Plays test cards in a real player, once for each entry of kModes, and judges the result from
 * outside: by pixels of the desktop, by the window's size and properties, by the player's log and
 * by its entries under /proc. SetUp launches a player that shows the first channel, and a test
 * then works through keys, clicks and window changes, where a step usually starts from the state
 * that the last one waited for. A second fixture launches a player whose output can't be created
 * and looks for the reasons in its log.
 */
#include "e2e/viewer.h"
#include "pipeline/core/locked_string.h"

namespace ombrix::test {
namespace {

using testing::HasSubstr;

struct Mode {
    const char* name;
    const char* backEnd;
    // Handed to the viewer fixture by SetUp; zero for every mode but direct3d, which gets 4.
    int edgeSlackPixels = 0;
};

// GoogleTest finds this by the type's namespace, and PrintToStringParamName builds the test names
// from it. So a mode's name has to be unique and made of letters, digits and underscores.
void PrintTo(const Mode& mode, std::ostream* out) {
    *out << mode.name;
}

// Direct3D's edges fall on the pixels of a back buffer of the picture's size.
constexpr Mode kModes[] = {{"overlay", "Overlay"},
                           {"gdi", "Overlay"},
                           {"opengl", "OpenGL"},
                           {"opengl_nopbo", "OpenGL"},
                           {"direct3d", "Direct3D", 4}};

class OutputModes : public ViewerTest, public testing::WithParamInterface<Mode> {
protected:
    // The slack must be set before the first showsCard. The order of the channels matters too: the
    // tests press Up to go from News to Film and from Film to Comb.
    void SetUp() override {
        edgeSlackPixels = GetParam().edgeSlackPixels;
        const TestCard film{
            .colour = kMagenta, .video = kH264, .size = "640x360", .aspect = "16:9"};
        writeChannels({{"News", TestCard{}.path()}, {"Film", film.path()}, {"Comb", combClip()}});
        launch({"-o", GetParam().name, "-pp", "lb"});
        ASSERT_TRUE(showsCard(kRed));
        // canonical resolves symbolic links, so that the comparison is between real files.
        ASSERT_EQ(loadedSdl(), std::filesystem::canonical(meantSdl()));
    }

    std::string aboutPlayer(const char* file) const {
        return formatText("/proc/%d/%s", player->id(), file);
    }

    /// Its threads, descriptors and segments shared with the display server.
    auto holdings() const {
        // The empty braces are a default directory_iterator, which is the end of any listing.
        const auto entries = [&](const char* folder) {
            return std::distance(std::filesystem::directory_iterator(aboutPlayer(folder)), {});
        };
        // System V shared memory appears in a process's maps as /SYSV followed by its key.
        return std::tuple(entries("task"), entries("fd"),
                          countOf(readText(aboutPlayer("maps")), "/SYSV"));
    }
};

TEST_P(OutputModes, ThePictureFollowsEveryChange) {
    const std::string backEnd = GetParam().backEnd;
    EXPECT_THAT(log(), HasSubstr("Created " + backEnd + " object"));
    if (backEnd == "Overlay" && meantSdl() == OMBRIX_LINKED_SDL) {  // SDL 2 draws with OpenGL
        EXPECT_EQ(countOf(readText(aboutPlayer("maps")), "_dri.so"), 0);
    }
    ASSERT_TRUE(pictureMoves());

    // A new window would end a drag on its frame.
    const std::string id = window();
    // At 450 lines a 4:3 picture is 600 wide, which leaves (900 - 600) / 2 = 150 black columns on
    // either side.
    desktop.run("xdotool windowsize " + id + " 900 450");
    ASSERT_TRUE(showsCard(kRed, Rect{150, 0, 600, 450}));
    EXPECT_EQ(window(), id);

    press("f");
    // Here the width is the limit: 1280 * 3 / 4 = 960 lines, centred with 32 black lines above.
    ASSERT_TRUE(showsCard(kRed, Rect{0, 32, 1280, 960}));
    mouse("click --repeat 2 --delay 1 1");
    ASSERT_TRUE(showsCard(kRed, Rect{150, 0, 600, 450}));
    EXPECT_TRUE(isOnTop(false));

    // The two points lie four pixels inside the top left and bottom right corners of the picture,
    // whose last column is 749 and last row 449. The same number of presses with shift has to lead
    // back to the whole card.
    press("--repeat 18 o");
    ASSERT_TRUE(showsAt(154, 4, kRed));
    ASSERT_TRUE(showsAt(745, 445, kWhite));
    press("--repeat 18 shift+o");
    ASSERT_TRUE(showsCard(kRed, Rect{150, 0, 600, 450}));

    // The window keeps its height of 450 and takes its width from the picture: 450 * 16 / 9 = 800
    // for Film, then 450 * 4 / 3 = 600 for Comb.
    press("space Up");
    ASSERT_TRUE(windowSizeIs(800, 450));
    ASSERT_TRUE(showsCard(kMagenta));
    ASSERT_TRUE(pictureMoves());

    press("Up");
    ASSERT_TRUE(windowSizeIs(600, 450));
    // The checks below look at single lines, so the size has to be settled first. The window is
    // asked for again instead of trusting id across the changes of channel.
    desktop.run("xdotool windowsize " + window() + " 768 576");
    ASSERT_TRUE(windowSizeIs(768, 576));
    // The filter lb blends neighbouring lines, so light lines of 255 between black ones come out
    // as 127 on both. Two adjacent rows are read because one alone could be light or grey by its
    // position.
    const Colour light{255, 255, 255}, grey{127, 127, 127};
    ASSERT_TRUE(showsAt(760, 570, light) && showsAt(760, 571, light)) << "the first field only";
    press("space space space");
    ASSERT_TRUE(captionHas("Weave"));
    ASSERT_TRUE(showsAt(760, 570, grey) && showsAt(760, 571, grey)) << "post-processed";
    press("ctrl+p");
    const Rect area = *windowArea();
    EXPECT_TRUE(eventually([&] {
        const auto lineIs = [&](int y, Colour colour) {
            return looksLike(desktop.pixel(area.x + 99, area.y + y), colour);
        };
        // Either parity will do: row 100 light and 101 black, or 101 light and 102 black. Lines
        // blurred by scaling or still blended match neither.
        return (lineIs(100, light) && lineIs(101, kBlack)) ||
               (lineIs(101, light) && lineIs(102, kBlack));
    })) << "the lines are not sharp";

    press("Escape");
    // The log is read after the exit, so that errors during the shutdown count as well.
    EXPECT_EQ(player->waitForExit(), 0);
    EXPECT_THAT(log(), HasSubstr("Destroyed " + backEnd + " object"));
    EXPECT_EQ(countOf(log(), "Error"), 0);
}

TEST_P(OutputModes, AStillPictureNeverGoesBlack) {
    // A look every half picture for about five seconds: long enough to meet a black picture that
    // comes once in fifty.
    constexpr int kLooks = 250;
    constexpr auto kBetweenLooks = std::chrono::milliseconds(20);
    const Rect area = *windowArea();
    for (int look = 0; look < kLooks; ++look) {
        // A single look without eventually, which would wait until a black picture had passed and
        // so hide it. The point is a quarter of the way in, well inside the picture.
        const Colour seen = desktop.pixel(area.x + area.width / 4, area.y + area.height / 4);
        ASSERT_FALSE(looksLike(seen, kBlack)) << seen << " at look " << look << " of " << kLooks;
        std::this_thread::sleep_for(kBetweenLooks);
    }
}

TEST_P(OutputModes, FullScreenTogglesKeepPlaceTopAndFocusAndLeakNothing) {
    // Sound has to be playing before the holdings are counted, or whatever it opens later would
    // look like a leak.
    ASSERT_TRUE(sounds(440, 880));
    const std::string id = window();
    const Rect start = *windowArea();
    desktop.run("xdotool windowmove " + id + " 70 90");
    // The move is asynchronous; without this wait, place could record the position before it.
    ASSERT_TRUE(eventually([&] { return windowArea() != start; }));
    mouse("click --repeat 2 --delay 1 3");
    ASSERT_TRUE(isOnTop(true));
    const auto place = windowArea();
    const auto before = holdings();

    // xdotool ends its answer with a newline, which window() lacks.
    const auto hasFocus = [&] { return desktop.run("xdotool getwindowfocus") == window() + "\n"; };
    // One at a time, so that a failure says which of them did not come about.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(formatText("round %d", round));
        desktop.run("xdotool key f");  // to whatever has the focus
        ASSERT_TRUE(showsCard(kRed, Rect{0, 32, 1280, 960}));
        ASSERT_TRUE(eventually(hasFocus)) << desktop.run("xdotool getwindowfocus");
        desktop.run("xdotool key f");
        ASSERT_TRUE(windowSizeIs(768, 576));
        ASSERT_TRUE(showsCard(kRed));
        ASSERT_TRUE(eventually(hasFocus)) << desktop.run("xdotool getwindowfocus");
    }

    // Keys that come between two windows may be lost, so it can end either way.
    desktop.run("xdotool key --repeat 30 --delay 15 f");
    // Left is pressed again at each try, since it may be lost too. Once the volume is logged, the
    // player is handling keys again and the window can be examined.
    ASSERT_TRUE(eventually([&] {
        press("Left");
        return countOf(log(), "Volume is") > 0;
    }));
    // Hints that govern the decorations, and ask for none: SDL 2 gives every window such hints
    // and says in them whether it wants a frame.
    const bool frameless =
        countOf(desktop.run("xprop -id " + id + " _MOTIF_WM_HINTS"), "= 0x2, 0x0, 0x0") > 0;
    // Thirty presses would end in the window if none were lost, but an odd number of losses ends
    // in full screen, and one more press leaves it.
    if (frameless) press("f");
    ASSERT_TRUE(eventually([&] { return windowArea() == place; })) << *windowArea();
    EXPECT_TRUE(isOnTop(true));
    EXPECT_TRUE(showsCard(kRed));
    EXPECT_TRUE(pictureMoves());
    // Polled, because threads and descriptors of the last change may take a moment to go.
    EXPECT_TRUE(eventually([&] { return holdings() == before; }))
        << testing::PrintToString(before) << " became " << testing::PrintToString(holdings());
}

TEST_P(OutputModes, AWindowToldWhereToOpenSettlesWhenItWidens) {
    // SDL moves such a window at every mode, and the window manager may answer the move with the
    // size that the window had before.
    environment["SDL_VIDEO_WINDOW_POS"] = "50,50";
    writeChannels(
        {{"Film", TestCard{.colour = kMagenta, .size = "640x360", .aspect = "16:9"}.path()}});
    launch({"-o", GetParam().name});
    ASSERT_TRUE(windowSizeIs(1024, 576));
    ASSERT_TRUE(showsCard(kMagenta));

    // Each mode of an OpenGL window makes a new window inside the frame.
    const auto inside = [&] {
        const std::string tree = desktop.run("xwininfo -children -id " + window());
        // The tree also lists the ids of the window itself, its root and its parent, so the search
        // starts at "child", which matches both "1 child:" and "3 children:". With no child the
        // result is empty.
        const auto id = tree.find("0x", tree.find("child"));
        return id == tree.npos ? "" : tree.substr(id, tree.find(' ', id) - id);
    };
    const std::string drawn = inside();
    ASSERT_TRUE(pictureMoves());
    // The same inner window after the picture has moved means that no further mode was set.
    EXPECT_EQ(inside(), drawn);
    EXPECT_TRUE(windowSizeIs(1024, 576));
}

INSTANTIATE_TEST_SUITE_P(All, OutputModes, testing::ValuesIn(kModes),
                         testing::PrintToStringParamName());

class FailedOutput : public ViewerTest {
protected:
    void expectFailure(const char* mode, std::initializer_list<std::string> lines) {
        writeChannels({{"News", TestCard{}.path()}});
        launch({"-o", mode});
        // This message is waited for, but the lines after it are read at once, so they have to be
        // in the log by the time it appears. Each is matched from the bracket before it to its
        // newline, not as a part of a longer line.
        EXPECT_TRUE(logged("Failed to create video surface!"));
        for (const std::string& line : lines) EXPECT_THAT(log(), HasSubstr("] " + line + "\n"));
    }
};

TEST_F(FailedOutput, Direct3DIsNotLoadedFromTheWorkingDirectory) {
    const TempDir installation;
    // The module normally lies beside the executable. The copies part them: the module goes to the
    // working directory and the executable to an empty one, so a search that tried the working
    // directory would find it and the expected failure would not come.
    const auto module = std::filesystem::path(executable).replace_filename("d3d9.dll");
    std::filesystem::copy_file(module, directory / "d3d9.dll");
    std::filesystem::copy_file(executable, installation / "ombrix");
    executable = installation / "ombrix";
    expectFailure("direct3d",
                  {"Direct3D: Could not load d3d9.dll", "Direct3D: D3D device not available"});
}

TEST_F(FailedOutput, Direct3DHasNoDeviceOnAnOldDriver) {
    environment["MESA_GL_VERSION_OVERRIDE"] = "1.4";
    expectFailure("direct3d",
                  {"Direct3D: Unable to create D3D device!", "Direct3D: D3D device not available"});
}

TEST_F(FailedOutput, OpenGLNeedsFragmentShaders) {
    // The leading minus makes Mesa hide the extension.
    environment["MESA_EXTENSION_OVERRIDE"] = "-GL_ARB_fragment_shader";
    expectFailure("opengl", {"OpenGL: Required OpenGL functions not supported!"});
}

}  // namespace
}  // namespace ombrix::test
