/*
 * Carries the settings between an Options object, the configuration file and the command line.
 * readIniFile and parseCommandLine look texts up through an OptionParser and pass numbers and
 * modes to shared converters, which log an unusable value with its origin and what is used in its
 * place. parseCommandLine can call readIniFile for a file that it is given, and at its end reports
 * the arguments that no lookup took. writeIniFile builds the whole text in memory before it
 * replaces the file, and quoteIniValue escapes values for the way back.
 */
#include "app/options.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdio>
#include <utility>

#include "options/lines.h"
#include "options/option_parser.h"
#include "options/text.h"
#include "pipeline/core/log.h"
#include "platform/file.h"

namespace ombrix {
namespace {

// One row serves both directions: name to mode when a setting is read, mode to name when it is
// written or logged. A mode without a row cannot be chosen by name, and writeIniFile leaves its
// line out.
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

// Case does not matter, so "OpenGL" finds "opengl". An unknown name gives no value, and the caller
// decides what happens then.
template <typename Mode, std::size_t count>
std::optional<Mode> modeByName(const ModeName<Mode> (&modes)[count], std::string_view name) {
    for (const auto& entry : modes)
        if (equalsIgnoringCase(entry.name, name)) return entry.mode;
    return std::nullopt;
}

// A mode that has no row is shown as its number, so that a message still says which mode stays in
// use.
template <typename Mode, std::size_t count>
std::string nameOf(const ModeName<Mode> (&modes)[count], Mode mode) {
    for (const auto& entry : modes)
        if (entry.mode == mode) return std::string(entry.name);
    return std::to_string(mode);
}

template <typename Mode, std::size_t count>
std::string namesOf(const ModeName<Mode> (&modes)[count]) {
    std::string names;
    for (const auto& entry : modes) names += (names.empty() ? "" : ", ") + std::string(entry.name);
    return names;
}

/// Where a value came from, for the messages about one that cannot be used: an option as it was
/// given ("-c abc"), or a file's key with its value ("ombrix.ini: general/channel=abc").
struct Origin {
    std::string described;
    // False just for a command line option that came without a value; the message then says so and
    // ignores what was expected. An empty value in a file keeps this true and is shown as "key=".
    bool hasValue = true;
};

Origin fromFile(const std::string& path, std::string_view key, std::string_view value) {
    return {path + ": " + std::string(key) + '=' + std::string(value)};
}

// For "-c abc" this logs "Main: Option -c abc is not a usable number; 1 is used". It changes no
// setting; the caller must put the value named as used into effect.
void reportUnusable(const Origin& origin, const std::string& expected, const std::string& used) {
    if (origin.hasValue) {
        logLine("Main: %s is not %s; %s is used", origin.described.c_str(), expected.c_str(),
                used.c_str());
    } else {
        logLine("Main: %s has no value; %s is used", origin.described.c_str(), used.c_str());
    }
}

/// A name that matches none leaves the mode as it was, and says so.
template <typename Mode, std::size_t count>
void setMode(std::atomic<Mode>& field, const ModeName<Mode> (&modes)[count], const char* kind,
             std::string_view name, const Origin& origin) {
    if (const auto mode = modeByName(modes, name)) {
        field = *mode;
    } else {
        reportUnusable(origin, formatText("%s (%s)", kind, namesOf(modes).c_str()),
                       nameOf(modes, field.load()));
    }
}

void setOutputMode(Options& options, std::string_view name, const Origin& origin) {
    setMode(options.mode, kOutputModes, "an output mode", name, origin);
}

void setDeinterlaceMode(Options& options, std::string_view name, const Origin& origin) {
    setMode(options.deinterlace, kDeinterlaceModes, "a deinterlacer", name, origin);
}

/// The numbers that a value can mean, with the words that name them in a message about another.
struct Meaning {
    int least;
    const char* described;
};

// Its description can stay empty: no int is below INT_MIN, so numberOr never gets to use it.
constexpr Meaning kAnyNumber{INT_MIN, ""};
/// A negative time would wrap around to an arbitrary deadline.
constexpr Meaning kMinutes{0, "a time (0 minutes or more)"};
/// Neither the lag of the picture behind the stream nor the time on a channel while surfing can
/// be less than none.
constexpr Meaning kDelayMs{0, "a delay (0 ms or more)"};

/// The number that the text holds if it can be meant, or else the fallback, which is then
/// reported.
int numberOr(std::string_view text, int fallback, const Origin& origin,
             const Meaning& meaning = kAnyNumber) {
    // Two failures are told apart. With kMinutes, "abc" is reported as not "a usable number",
    // while "-5" is read but lies below 0 and is reported as not "a time (0 minutes or more)". The
    // fallback is not checked against the least value, so callers must pass one that fits.
    const auto number = readInteger(text);
    if (number && *number >= meaning.least) return *number;
    reportUnusable(origin, number ? meaning.described : "a usable number",
                   std::to_string(fallback));
    return fallback;
}

/// Any number but 0 is on, as it has always been read; one that is neither 0 nor 1 is named.
bool flagOf(std::string_view text, const Origin& origin) {
    // "2" turns the flag on and is logged as used like 1. A text that is no number is reported by
    // numberOr, which returns 0, so the flag is off and the second message is not reached.
    const int number = numberOr(text, 0, origin);
    if (number != 0 && number != 1) reportUnusable(origin, "a flag (0 or 1)", "1");
    return number != 0;
}

/// One option of the command line, in the forms that it may be given in; "" fills up the rest.
struct CommandOption {
    std::array<std::string_view, 4> forms;
    /// Whether the argument after it is its value.
    bool takesValue;
};

constexpr CommandOption kHelp{{"-h", "--help", "/?"}, false};
constexpr CommandOption kInterface{{"-if", "--interface", "/if", "/interface"}, true};
constexpr CommandOption kChannel{{"-c", "--channel", "/c", "/channel"}, true};
constexpr CommandOption kFullScreen{{"-f", "--fullscreen", "/f", "/fullscreen"}, false};
constexpr CommandOption kSilent{{"-s", "--silent", "/s", "/silent"}, false};
constexpr CommandOption kWinFast{{"-w", "--winfast", "/w", "/winfast"}, false};
constexpr CommandOption kTimer{{"-t", "--timer", "/t", "/timer"}, true};
constexpr CommandOption kRecordFile{{"-fi", "--file", "/fi", "/file"}, true};
constexpr CommandOption kOutput{{"-o", "--output", "/o", "/output"}, true};
constexpr CommandOption kDeinterlace{{"-di", "--deinterlace", "/di", "/deinterlace"}, true};
constexpr CommandOption kChannelList{{"-cl", "--channel-list", "/cl", "/channellist"}, true};
constexpr CommandOption kIniFile{{"-i", "--ini-file", "/i", "/inifile"}, true};
constexpr CommandOption kPostProcessing{{"-pp", "--pp-mode", "/pp", "/ppmode"}, true};

// commandOptionOf searches this list alone. An option that parseCommandLine asks for but that is
// not listed here would be called unknown when given twice.
constexpr const CommandOption* kCommandOptions[] = {
    &kHelp,       &kInterface, &kChannel,     &kFullScreen,  &kSilent,  &kWinFast,        &kTimer,
    &kRecordFile, &kOutput,    &kDeinterlace, &kChannelList, &kIniFile, &kPostProcessing,
};

const CommandOption* commandOptionOf(std::string_view argument) {
    // Without this check an empty argument would equal the "" that fills up the forms of kHelp and
    // would be taken for a request for help.
    if (argument.empty()) return nullptr;
    for (const CommandOption* option : kCommandOptions)
        if (std::ranges::find(option->forms, argument) != option->forms.end()) return option;
    return nullptr;
}

/// The arguments that the parse has left, which are neither an option that it took nor the value
/// after one. They change nothing, but a mistyped option would otherwise go unnoticed. An option
/// that it left is one given again, by any of its forms, since each is asked for once.
void reportArgumentsLeft(const OptionParser& line) {
    const auto arguments = line.argumentEntries();
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const auto& [argument, taken] = arguments[i];
        if (taken) continue;
        if (const CommandOption* option = commandOptionOf(argument)) {
            std::string given = argument;
            // The untaken argument after a repeated option counts as its value and is skipped by
            // the increment. A leftover "-c 5" thus gives one message, and the 5 is not reported
            // again as an argument that follows no option.
            if (option->takesValue && i + 1 < arguments.size() && !arguments[i + 1].taken)
                given += ' ' + arguments[++i].text;
            logLine("Main: Option %s is given more than once; this one is ignored", given.c_str());
        } else if (argument.starts_with('-') || argument.starts_with('/')) {
            logLine("Main: Option %s is unknown; it is ignored", argument.c_str());
        } else {
            logLine("Main: Argument %s follows no option; it is ignored", argument.c_str());
        }
    }
}

// Whitespace, a quote, a backslash or the start of an expression calls for quotes. Other texts are
// written bare, and an empty one leaves nothing after the "=".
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
    // Flags are written through here too: a bool converts to 0 or 1, the two values that flagOf
    // accepts without a message.
    void number(const std::string& key, int value) { plain(key, std::to_string(value)); }
    void quoted(const std::string& key, const LockedString& value) {
        plain(key, quoteIniValue(value.str()));
    }
    // Writes nothing if no row has the mode. The next readIniFile then finds no key and falls back
    // to its default name.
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
    // The fallback stands in for a missing key only. A key that is found with an empty text gives
    // that empty text.
    const auto text = [&](std::string_view key, std::string_view fallback = "") {
        const auto* variable = file.lookup_variable(key);
        return variable ? variable->text : std::string(fallback);
    };
    // A missing key takes the fallback silently, whereas a value that is present but unusable
    // takes it with a message naming the file, the key and the text.
    const auto number = [&](std::string_view key, int fallback,
                            const Meaning& meaning = kAnyNumber) {
        const auto* variable = file.lookup_variable(key);
        return variable ? numberOr(variable->text, fallback, fromFile(path, key, variable->text),
                                   meaning)
                        : fallback;
    };
    const auto mode = [&](std::string_view key, std::string_view fallback, auto set) {
        const std::string name = text(key, fallback);
        set(options, name, fromFile(path, key, name));
    };
    // A missing key means off, whatever the field held before. After "-f", a file given with "-i"
    // that lacks output/fullscreen therefore turns fullscreen off again.
    const auto flag = [&](std::string_view key) {
        const auto* variable = file.lookup_variable(key);
        return variable && flagOf(variable->text, fromFile(path, key, variable->text));
    };
    // Fallbacks come from a fresh object and not from the options passed in, so a second file does
    // not inherit the numbers that the first one set.
    const Options defaults;

    options.rememberchannel = flag("general/rememberchannel");
    options.channel = number("general/channel", defaults.channel);
    options.timer = number("general/timer", 0, kMinutes);
    options.delay = number("general/delay", defaults.delay, kDelayMs);
    // An empty name would overwrite the one in use, so a list set earlier, by CHANNELS or "-cl"
    // for instance, survives a file that names none.
    if (const std::string list = text("general/channellist"); !list.empty())
        options.channellist.assign(list);
    options.channelsurfingdelay =
        number("general/channelsurfingdelay", defaults.channelsurfingdelay, kDelayMs);
    // Takes any number, since a negative delay has a meaning here: the cursor is never hidden.
    options.hidemouseinfullscreendelay =
        number("general/hidemouseinfullscreendelay", defaults.hidemouseinfullscreendelay);

    options.interface.assign(text("network/interface"));

    options.fullscreen = flag("output/fullscreen");
    options.silent = flag("output/silent");
    options.winfast = flag("output/winfast");
    options.recording = flag("output/recording");
    options.recordingdir.assign(text("output/recordingdir", defaults.recordingdir.str()));
    mode("output/mode", "overlay", setOutputMode);
    mode("output/deinterlace", "weave", setDeinterlaceMode);
    options.ppenabled = flag("output/ppenabled");
    // Without the key the text is "de" and not the empty default of Options, so
    // togglePostprocessing, which ignores an empty text, has something to switch.
    options.ppmode.assign(text("output/ppmode", "de"));
}

void writeIniFile(const Options& options, const std::string& path,
                  std::optional<int> currentChannel) {
    // Read once, so that the flag and the channel written below agree even if another thread
    // changes the flag in between.
    const bool remember = options.rememberchannel;
    IniText ini;
    // The section and the key together must spell the path that readIniFile looks up: "channel"
    // under "general" is read back as "general/channel".
    ini.section("general");
    ini.number("rememberchannel", remember);
    // With rememberchannel on and channel 7 playing, 7 is written. With it off, or with no current
    // channel to hand, the configured start channel is kept.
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

// Works in one pass from the left: at each position the first matching entry is replaced and its
// source consumed, so an inserted backslash is never escaped again. it's becomes 'it\'s', and
// ${HOME} becomes '${:$}{HOME}'. A "$" without a brace is copied as it is, and an empty text gives
// two quotes.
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
    // The first form that is given; the parser's cursor then stands at it.
    const auto given = [&](const CommandOption& option) -> std::optional<std::string_view> {
        // Forms are tried in the order of the table, not of the command line. For "--channel 3 -c
        // 5" the short form is found first and 5 is used; "--channel 3" stays untaken and is
        // reported at the end.
        for (const std::string_view form : option.forms)
            if (!form.empty() && line.find_option(form)) return form;
        return std::nullopt;
    };
    const auto has = [&](const CommandOption& option) { return given(option).has_value(); };
    // The lookup must come before next_argument, which reads from where the lookup left the
    // cursor. No value means that the option was not given; the fallback is for one given without
    // a value.
    const auto textOf = [&](const CommandOption& option, std::string_view fallback) {
        return has(option) ? std::optional(line.next_argument(fallback)) : std::nullopt;
    };
    // The text after the option, with where it came from for a message about it.
    const auto valueOf =
        [&](const CommandOption& option) -> std::optional<std::pair<std::string, Origin>> {
        const auto form = given(option);
        if (!form) return std::nullopt;
        const std::string text = line.next_argument("");
        return std::pair(text,
                         Origin{"Option " + std::string(*form) + (text.empty() ? "" : " " + text),
                                !text.empty()});
    };
    // An option that is absent leaves the field alone, but an unusable value does not: "-c abc"
    // starts on channel 1 even if the file said 5.
    const auto numberOf = [&](const CommandOption& option, int fallback,
                              const Meaning& meaning = kAnyNumber) -> std::optional<int> {
        const auto value = valueOf(option);
        return value ? std::optional(numberOr(value->first, fallback, value->second, meaning))
                     : std::nullopt;
    };
    // A missing name and an unknown one differ: "-o" without a name selects "overlay", whereas a
    // name that matches no mode keeps the one already set.
    const auto modeOf = [&](const CommandOption& option, std::string_view fallback, auto set) {
        const auto value = valueOf(option);
        if (!value) return;
        const auto& [name, origin] = *value;
        if (!origin.hasValue) reportUnusable(origin, "", std::string(fallback));
        set(options, origin.hasValue ? std::string_view(name) : fallback, origin);
    };

    if (has(kHelp)) {
        printUsage();
        quitWithSaving();
    }
    if (const auto address = textOf(kInterface, "")) options.interface.assign(*address);
    if (const auto channel = numberOf(kChannel, 1)) options.channel = *channel;
    // Each is asked for whatever is set already, so that it counts as taken.
    if (has(kFullScreen)) options.fullscreen = true;
    if (has(kSilent)) options.silent = true;
    if (has(kWinFast)) options.winfast = true;
    if (const auto minutes = numberOf(kTimer, 0, kMinutes)) options.timer = *minutes;
    if (const auto file = textOf(kRecordFile, "")) {
        options.recording = true;
        options.recordfile.assign(*file);
    }
    modeOf(kOutput, "overlay", setOutputMode);
    modeOf(kDeinterlace, "weave", setDeinterlaceMode);
    if (const auto file = textOf(kChannelList, "")) options.channellist.assign(*file);
    // "-i" without a name reads the default file. readIniFile sets nearly every key, so a "-c 5"
    // handled above gives way to the file's channel, or to 1 if the file has none.
    if (const auto file = textOf(kIniFile, Options().inifile.str())) {
        options.inifile.assign(*file);
        readIniFile(options, *file);
    } else if (argc > 1) {
        // Any argument without "-i" empties the name, so settings meant for this run are not saved
        // at the quit. What was already read from the default file stays in effect.
        options.inifile.assign("");
    }
    // Comes after the file, whose output/ppenabled and output/ppmode would otherwise replace what
    // is set here.
    if (const auto filters = textOf(kPostProcessing, "")) {
        options.ppenabled = true;
        options.ppmode.assign(*filters);
    }
    // Must stay last: an option looked up after this point would already have been reported as
    // ignored.
    reportArgumentsLeft(line);
}

void printUsage() {
    std::fputs(kUsage, stdout);
    // Flushed at once, since the caller asks for a quit right after the text.
    std::fflush(stdout);
}

}  // namespace ombrix
