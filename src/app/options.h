#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "pipeline/core/locked_string.h"
#include "video/deinterlace/deinterlace_mode.h"
#include "video/output/output_mode.h"

namespace ombrix {

/// The player's settings, named like their keys in the configuration file. Any thread may read or
/// change a field; there is no lock over the whole.
struct Options {
    /// Save the channel that plays at the quit as the next start channel.
    std::atomic<bool> rememberchannel = false;
    /// The start channel, counted from 1.
    std::atomic<int> channel = 1;
    /// When to quit; 0 is never. Read as minutes, at most INT_MAX. Start-up turns them into a
    /// deadline in ticks, and from then on 1 asks for a quit with saving.
    std::atomic<std::uint32_t> timer = 0;
    /// Milliseconds by which presentation lags the program clock reference.
    std::atomic<int> delay = 700;
    LockedString channellist{"channels.txt"};
    /// Milliseconds on each channel while surfing.
    std::atomic<int> channelsurfingdelay = 8000;
    /// Milliseconds without motion before the cursor is hidden; negative is never.
    std::atomic<int> hidemouseinfullscreendelay = 3000;

    /// The local address on which multicast is received; empty is any.
    LockedString interface;

    /// Also the live state, once the window exists.
    std::atomic<bool> fullscreen = false;
    /// Receive and record without playing.
    std::atomic<bool> silent = false;
    /// Give the window a fixed caption.
    std::atomic<bool> winfast = false;
    /// Also the live state. It is read from the file but never written.
    std::atomic<bool> recording = false;
    LockedString recordingdir{"./"};
    std::atomic<OutputMode> mode = MODE_OVERLAY;
    std::atomic<DeinterlaceMode> deinterlace = DEINT_WEAVE;
    std::atomic<bool> ppenabled = false;
    /// Post-processing filters in libpostproc's syntax.
    LockedString ppmode;

    /// The file being recorded. Not a key.
    LockedString recordfile;
    /// Where a quit with saving writes the settings; empty is nowhere. Not a key.
    LockedString inifile{"ombrix.ini"};
};

/// The modes by the names that the file and the command line use, in any case.
std::optional<OutputMode> outputModeByName(std::string_view name);
std::optional<DeinterlaceMode> deinterlaceModeByName(std::string_view name);

/// Sets every key, from the file or else to its default. Only an empty or missing channel list
/// and an unknown mode name leave their fields as they are.
void readIniFile(Options& options, const std::string& path);

/// `currentChannel` is none while no channel table exists. A failure is logged and leaves the old
/// file.
void writeIniFile(const Options& options, const std::string& path,
                  std::optional<int> currentChannel);

/// The quoted form that the configuration file reads back as exactly this text.
std::string quoteIniValue(std::string_view text);

/// Applies the options in a fixed order, whatever theirs is. The file named by "-i" is read last
/// but for "-pp", so it overrides the others. Arguments without "-i" leave no file to be written.
/// A request for help calls `quitWithSaving`, and goes on if that returns.
void parseCommandLine(Options& options, int argc, char** argv,
                      const std::function<void()>& quitWithSaving);

void printUsage();

}  // namespace ombrix
