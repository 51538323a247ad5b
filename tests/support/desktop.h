#pragma once

#include <optional>
#include <ostream>

#include "support/clips.h"
#include "support/files.h"
#include "support/process.h"

namespace ombrix::test {

struct Rect {
    int x = 0, y = 0, width = 0, height = 0;

    bool operator==(const Rect&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Rect& rect);
std::ostream& operator<<(std::ostream& out, const Colour& colour);

/// Equal but for coding: a colour in the wrong sample range does not look like itself.
bool looksLike(Colour seen, Colour expected);

/// A virtual screen with a window manager.
class Desktop {
public:
    static constexpr Rect kScreen{0, 0, 1280, 1024};

    Desktop();
    ~Desktop();

    /// What a program needs to show itself here.
    const Environment& environment() const { return variables; }

    /// Straight from the display server's memory, so it can be watched closely.
    Colour pixel(int x, int y) const;
    void saveScreenshot(const std::string& pngPath) const;

    /// Runs a shell command on this display and returns its output; empty when it fails, as the X
    /// tools do on a window that has just gone.
    std::string run(const std::string& command) const;

    /// The id of a shown window whose title matches the regular expression, or empty.
    std::string findWindow(const std::string& title) const;

    /// Where its contents are on the screen.
    std::optional<Rect> area(const std::string& window) const;

    /// Gives a window the focus; false when there is no such window or it did not take it.
    bool activate(const std::string& window) const;

private:
    TempDir files;
    Environment variables;
    std::optional<Process> server;
    std::optional<Process> windowManager;
    std::span<const std::uint8_t> mapping;
    const std::uint8_t* pixels = nullptr;
};

/// A sound server that plays into nothing, and a recording of what it played.
class Speakers {
public:
    static constexpr int kRateHz = 48000;

    /// The sound server's module that plays, with its arguments; its sink is called "out".
    explicit Speakers(
        const std::string& sink = "module-null-sink sink_name=out rate=48000 norewinds=1");

    const Environment& environment() const { return variables; }

    /// The amplitude of a tone in the last tenth of a second, full scale being 1.
    double leftLevel(int hz) const { return level(0, hz); }
    double rightLevel(int hz) const { return level(1, hz); }

    /// The server stops answering, as on a machine that starves it, or goes on.
    void freeze();
    void thaw();

private:
    double level(int channel, int hz) const;

    TempDir files;
    Environment variables;
    std::optional<Process> server;
    std::optional<Process> recorder;
};

}  // namespace ombrix::test
