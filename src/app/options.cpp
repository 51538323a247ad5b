#include "app/options.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "options/lines.h"
#include "options/option_parser.h"
#include "options/text.h"
#include "pipeline/core/log.h"
#include "platform/file.h"

namespace ombrix {
namespace {

template <typename Mode>
struct ModeName {
    Mode mode;
    std::string_view name;
};

constexpr ModeName<OutputMode> kOutputModes[] = {
    {MODE_OVERLAY, "overlay"},           {MODE_GDI, "gdi"},           {MODE_OPENGL, "opengl"},
    {MODE_OPENGL_NOPBO, "opengl_nopbo"}, {MODE_DIRECT3D, "direct3d"},
};

constexpr ModeName<DeinterlaceMode> kDeinterlaceModes[] = {
    {DEINT_WEAVE, "weave"},
    {DEINT_DISCARD, "discard"},
    {DEINT_MEAN, "mean"},
    {DEINT_BLEND, "blend"},
};

constexpr char kUsage[] = R"(Ombrix version 0.20

Usage:
-i <file>, --ini-file <file>        Read options from <file>
-c <num>, --channel <num>           Start on channel <num>
-f, --fullscreen                    Start in fullscreen mode
-s, --silent                        No playback
-t <num>, --timer <num>             Quit after <num> minutes
-o <mode>, --output <mode>          Output mode. Valid values: overlay (default), opengl, direct3d (Windows only), ddraw (Windows only), GDI (Windows only)
-fi <file>, --file <file>           Record to <file>
-if <ip>, --interface <ip>          Listen on address <ip>
-cl <file>, --channel-list <file>   Read channel list from <file>, default is channels.txt
-di <mode>, --deinterlace <mode>    Deinterlace mode. Valid values: weave(default), discard, mean, blend
-pp <mode>, --pp-mode <mode>        Use postprocessing mode <mode>. Mode must be in ffmpeg format
)";

template <typename Mode, std::size_t count>
std::optional<Mode> modeByName(const ModeName<Mode> (&modes)[count], std::string_view name) {
    for (const auto& entry : modes)
        if (equalsIgnoringCase(entry.name, name)) return entry.mode;
    return std::nullopt;
}

void setOutputMode(Options& options, std::string_view name) {
    if (const auto mode = outputModeByName(name)) options.mode = *mode;
}

void setDeinterlaceMode(Options& options, std::string_view name) {
    if (const auto mode = deinterlaceModeByName(name)) options.deinterlace = *mode;
}

/// A negative time would wrap around to an arbitrary deadline, so it counts as none.
void setTimer(Options& options, int minutes) {
    options.timer = std::max(minutes, 0);
}

std::string quoteIfNeeded(const std::string& text) {
    const bool plain =
        text.find_first_of(" \t\r\n'\\") == text.npos && text.find("${") == text.npos;
    return plain ? text : quoteIniValue(text);
}

/// The text of a configuration file, built line by line.
struct IniText {
    void section(const std::string& name) { text += "\n[" + name + "]\n"; }
    void plain(const std::string& key, const std::string& value) {
        text += key + '=' + value + '\n';
    }
    void number(const std::string& key, int value) { plain(key, std::to_string(value)); }
    void quoted(const std::string& key, const LockedString& value) {
        plain(key, quoteIniValue(value.str()));
    }
    void mode(const std::string& key, auto value, const auto& modes) {
        for (const auto& entry : modes)
            if (entry.mode == value) plain(key, std::string(entry.name));
    }

    std::string text = "# Ombrix configuration file\n";
};

}  // namespace

std::optional<OutputMode> outputModeByName(std::string_view name) {
    return modeByName(kOutputModes, name);
}

std::optional<DeinterlaceMode> deinterlaceModeByName(std::string_view name) {
    return modeByName(kDeinterlaceModes, name);
}

void readIniFile(Options& options, const std::string& path) {
    const OptionParser file(path, "#;");
    for (const int line : file.skipped().long_lines) {
        logLine("Main: Line %d of %s is longer than %zu bytes, it is skipped", line, path.c_str(),
                kMaxLineBytes);
    }
    if (file.skipped().rest_of_file) {
        logLine("Main: File %s goes on beyond %zu bytes, the rest of it is skipped", path.c_str(),
                OptionParser::kMaxFileBytes);
    }
    const auto text = [&](std::string_view key, std::string_view fallback = "") {
        const auto* variable = file.lookup_variable(key);
        return variable ? variable->text : std::string(fallback);
    };
    const auto number = [&](std::string_view key, int fallback) {
        return readInteger(text(key)).value_or(fallback);
    };
    const auto flag = [&](std::string_view key) { return number(key, 0) != 0; };
    const Options defaults;

    options.rememberchannel = flag("general/rememberchannel");
    options.channel = number("general/channel", defaults.channel);
    setTimer(options, number("general/timer", 0));
    options.delay = number("general/delay", defaults.delay);
    if (const std::string list = text("general/channellist"); !list.empty())
        options.channellist.assign(list);
    options.channelsurfingdelay =
        number("general/channelsurfingdelay", defaults.channelsurfingdelay);
    options.hidemouseinfullscreendelay =
        number("general/hidemouseinfullscreendelay", defaults.hidemouseinfullscreendelay);

    options.interface.assign(text("network/interface"));

    options.fullscreen = flag("output/fullscreen");
    options.silent = flag("output/silent");
    options.winfast = flag("output/winfast");
    options.recording = flag("output/recording");
    options.recordingdir.assign(text("output/recordingdir", defaults.recordingdir.str()));
    setOutputMode(options, text("output/mode", "overlay"));
    setDeinterlaceMode(options, text("output/deinterlace", "weave"));
    options.ppenabled = flag("output/ppenabled");
    options.ppmode.assign(text("output/ppmode", "de"));
}

void writeIniFile(const Options& options, const std::string& path,
                  std::optional<int> currentChannel) {
    const bool remember = options.rememberchannel;
    IniText ini;
    ini.section("general");
    ini.number("rememberchannel", remember);
    ini.number("channel", remember && currentChannel ? *currentChannel : options.channel.load());
    ini.number("timer", options.timer);
    ini.number("delay", options.delay);
    ini.quoted("channellist", options.channellist);
    ini.number("channelsurfingdelay", options.channelsurfingdelay);
    ini.number("hidemouseinfullscreendelay", options.hidemouseinfullscreendelay);

    ini.section("network");
    ini.plain("interface", quoteIfNeeded(options.interface.str()));

    ini.section("output");
    ini.number("fullscreen", options.fullscreen);
    ini.number("silent", options.silent);
    ini.number("winfast", options.winfast);
    ini.quoted("recordingdir", options.recordingdir);
    ini.mode("mode", options.mode.load(), kOutputModes);
    ini.mode("deinterlace", options.deinterlace.load(), kDeinterlaceModes);
    ini.number("ppenabled", options.ppenabled);
    ini.quoted("ppmode", options.ppmode);

    if (const std::error_code error = platform::replaceFile(path, ini.text + '\n'))
        logLine("Main: Cannot write file %s: %s", path.c_str(), error.message().c_str());
}

std::string quoteIniValue(std::string_view text) {
    static constexpr std::pair<std::string_view, std::string_view> kEscapes[] = {
        {"\\", "\\\\"},
        {"'", "\\'"},
        // Quotes don't stop an expression, so the "$" is written as one that gives "$".
        {"${", "${:$}{"},
        // Side by side these two would be read as one line end.
        {"\r\n", "\r\\\n"},
    };
    std::string quoted = "'";
    while (!text.empty()) {
        const auto escape = std::ranges::find_if(
            kEscapes, [&](const auto& entry) { return text.starts_with(entry.first); });
        const bool escaped = escape != std::end(kEscapes);
        quoted += escaped ? escape->second : text.substr(0, 1);
        text.remove_prefix(escaped ? escape->first.size() : 1);
    }
    return quoted + '\'';
}

void parseCommandLine(Options& options, int argc, char** argv,
                      const std::function<void()>& quitWithSaving) {
    OptionParser line(argc, argv);
    const auto has = [&](OptionParser::Forms forms) { return line.find_any_option(forms); };
    const auto valueOf = [&](OptionParser::Forms forms, auto fallback) {
        return has(forms) ? std::optional(line.value_after_option(fallback, forms)) : std::nullopt;
    };

    if (has({"-h", "--help", "/?"})) {
        printUsage();
        quitWithSaving();
    }
    if (const auto address = valueOf({"-if", "--interface", "/if", "/interface"}, ""))
        options.interface.assign(*address);
    if (const auto channel = valueOf({"-c", "--channel", "/c", "/channel"}, 1))
        options.channel = *channel;
    if (!options.fullscreen) options.fullscreen = has({"-f", "--fullscreen", "/f", "/fullscreen"});
    if (!options.silent) options.silent = has({"-s", "--silent", "/s", "/silent"});
    if (!options.winfast) options.winfast = has({"-w", "--winfast", "/w", "/winfast"});
    if (const auto minutes = valueOf({"-t", "--timer", "/t", "/timer"}, 0))
        setTimer(options, *minutes);
    if (const auto file = valueOf({"-fi", "--file", "/fi", "/file"}, "")) {
        options.recording = true;
        options.recordfile.assign(*file);
    }
    if (const auto name = valueOf({"-o", "--output", "/o", "/output"}, "overlay"))
        setOutputMode(options, *name);
    if (const auto name = valueOf({"-di", "--deinterlace", "/di", "/deinterlace"}, "weave"))
        setDeinterlaceMode(options, *name);
    if (const auto file = valueOf({"-cl", "--channel-list", "/cl", "/channellist"}, ""))
        options.channellist.assign(*file);
    if (const auto file =
            valueOf({"-i", "--ini-file", "/i", "/inifile"}, Options().inifile.str())) {
        options.inifile.assign(*file);
        readIniFile(options, *file);
    } else if (argc > 1) {
        options.inifile.assign("");
    }
    if (const auto filters = valueOf({"-pp", "--pp-mode", "/pp", "/ppmode"}, "")) {
        options.ppenabled = true;
        options.ppmode.assign(*filters);
    }
}

void printUsage() {
    std::fputs(kUsage, stdout);
    std::fflush(stdout);
}

}  // namespace ombrix
