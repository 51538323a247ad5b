#pragma once

#include <gmock/gmock.h>

#include "support/desktop.h"
#include "support/waiting.h"

namespace ombrix::test {

/// The real player in a working directory of its own.
class PlayerTest : public testing::Test {
protected:
    /// A player that still runs must end in good order when told to.
    void TearDown() override;

    struct Channel {
        std::string name;
        std::string address;  // a path, or "udp://@group:port"
    };

    void writeChannels(const std::vector<Channel>& channels) const;

    /// Starts it with `environment`.
    void launch(const Arguments& arguments = {});

    std::string log() const { return readText(logs / "stderr"); }
    std::string output() const { return readText(logs / "stdout"); }

    // This and the checks below wait until they hold.
    testing::AssertionResult logged(const std::string& text, int times = 1) const;

    /// The transport streams in a folder of the working directory, by name.
    std::vector<std::string> recordings(const std::string& folder = ".") const;

    /// The SDL library that the player is meant to load: the one it was linked with, or the one
    /// that $OMBRIX_PLAYER_SDL names, which is then put first in its library path.
    static std::filesystem::path meantSdl();

    /// The real path of the SDL library that it loaded, or empty.
    std::string loadedSdl() const;

    TempDir directory;
    Environment environment = {
        {"DISPLAY", ""},
        {"SDL_VIDEODRIVER", ""},
        {"CHANNELS", ""},
        {"SDL_AUDIODRIVER", "dummy"},
        {"LD_LIBRARY_PATH",
         std::getenv("OMBRIX_PLAYER_SDL") ? meantSdl().parent_path().string() : ""}};
    std::string executable = OMBRIX_EXECUTABLE;
    std::optional<Process> player;

private:
    TempDir logs;
};

/// The same in front of a screen and speakers.
class ViewerTest : public PlayerTest {
protected:
    ViewerTest();

    /// Keeps a screenshot of a failed test in the build folder.
    void TearDown() override;

    /// The video window's id, or empty.
    std::string window() const { return desktop.findWindow("^(Ombrix - |Dezidav)"); }
    std::optional<Rect> windowArea() const { return desktop.area(window()); }

    /// Gives the video window the focus and presses keys, named as xdotool names them.
    void press(const std::string& keys) const;

    /// Puts the pointer into the video window and runs xdotool's commands.
    void mouse(const std::string& commands) const;

    testing::AssertionResult captionHas(const std::string& text) const;
    testing::AssertionResult captionLacks(const std::string& text) const;
    testing::AssertionResult windowSizeIs(int width, int height) const;
    testing::AssertionResult isOnTop(bool expected) const;

    /// The colour at a point of the window.
    testing::AssertionResult showsAt(int x, int y, Colour colour) const;

    /// A test card of that colour fills the window, or that part of it with black around it.
    testing::AssertionResult showsCard(Colour colour, std::optional<Rect> part = {}) const;

    /// The card's square goes dark and light.
    testing::AssertionResult pictureMoves() const;

    /// Tones at that share of their full level.
    testing::AssertionResult sounds(int leftHz, int rightHz, double volume = 1) const;

    Desktop desktop;
    Speakers speakers;
    int edgeSlackPixels = 0;  // by how much a card's edges may be off

private:
    std::string caption() const;
};

}  // namespace ombrix::test
