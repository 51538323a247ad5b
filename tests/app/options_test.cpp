/*
 * Checks how settings travel between an ini file, the command line and an Options object. The
 * tests share one fixture: read() puts text into a file in a temporary directory and loads it,
 * parse() applies arguments on top, and written() saves to that same file and returns its text for
 * comparison. The Options object lives through the whole test, so what an earlier call left behind
 * is part of the next expectation. Messages are checked through a captured log. Locale, file-size
 * limit and signal handling belong to the whole process, so the tests that change them put them
 * back.
 */
#include "app/options.h"

#include <gmock/gmock.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <clocale>
#include <csignal>

#include "support/files.h"

namespace ombrix::test {
namespace {

namespace fs = std::filesystem;
using testing::EndsWith;
using testing::HasSubstr;
using testing::StartsWith;

// What fresh Options are expected to be written as, byte for byte, down to the blank last line.
// Loading it also brings the saved settings back to their defaults between two command lines.
constexpr char kDefaultFile[] = R"(# Ombrix configuration file

[general]
rememberchannel=0
channel=1
timer=0
delay=700
channellist='channels.txt'
channelsurfingdelay=8000
hidemouseinfullscreendelay=3000

[network]
interface=

[output]
fullscreen=0
silent=0
winfast=0
recordingdir='./'
mode=overlay
deinterlace=weave
ppenabled=0
ppmode='de'

)";

constexpr char kChangedFile[] = R"(# Ombrix configuration file

[general]
rememberchannel=1
channel=12
timer=90
delay=250
channellist='/home/o\'neil/my list.m3u'
channelsurfingdelay=5000
hidemouseinfullscreendelay=-1

[network]
interface=10.0.0.1

[output]
fullscreen=1
silent=1
winfast=1
recordingdir='a\\b\\'
mode=opengl_nopbo
deinterlace=blend
ppenabled=1
ppmode='hb;x #1'

)";

struct OptionsTest : testing::Test {
    void read(std::string_view text) {
        writeFile(path, text);
        readIniFile(options, path);
    }

    // Overwrites the file that read() made, so the text returned is the save and not the input.
    std::string written(std::optional<int> currentChannel = std::nullopt) {
        writeIniFile(options, path, currentChannel);
        return readText(path);
    }

    // The parser gets its arguments as main() would, so the program's name goes in first. The
    // pointers lead into the strings of this by-value copy and are taken after the insertion,
    // which may move them. No null pointer ends the array, so the count is all that the parser can
    // go by.
    void parse(std::vector<std::string> arguments, const std::function<void()>& quit = {}) {
        arguments.insert(arguments.begin(), "ombrix");
        std::vector<char*> argv;
        for (std::string& argument : arguments) argv.push_back(argument.data());
        parseCommandLine(options, argv.size(), argv.data(), quit);
    }

    TempDir directory;
    std::string path = directory / "ombrix.ini";
    Options options;
};

using IniFile = OptionsTest;
using CommandLine = OptionsTest;

TEST_F(IniFile, IsWrittenAsItWasRead) {
    // The added line follows the settings of [output] and so belongs to that section. It is read
    // into recording but not written again, which is why the result equals kChangedFile without
    // it.
    read(kChangedFile + std::string("recording=1\n"));
    EXPECT_TRUE(options.recording);
    EXPECT_EQ(options.channellist.str(), "/home/o'neil/my list.m3u");
    EXPECT_EQ(written(), kChangedFile);
}

TEST_F(IniFile, ResetsAllButTheChannelListWhenMissing) {
    read(kChangedFile);
    readIniFile(options, directory / "missing");
    EXPECT_EQ(options.channellist.str(), "/home/o'neil/my list.m3u");
    // The channel list is the one saved setting that a missing file leaves alone. Giving it its
    // default by hand lets a single comparison with kDefaultFile cover the others.
    options.channellist = Options().channellist;
    EXPECT_EQ(written(), kDefaultFile);
}

TEST_F(IniFile, ToleratesOddValues) {
    options.mode = MODE_OPENGL;
    // Several settings may share a line. Fractions are cut off (3.9 gives 3, 0.5 gives 0 and so
    // false), and words or numbers out of range give the default. 256 must count as true, though
    // its low byte is 0. An unknown mode keeps the one set before, names match in either case, and
    // the semicolon hides the rest of its line, ppenabled included.
    read(
        "[general] channel = 3.9 delay=soon channelsurfingdelay=1e10 timer=-71582 channellist=\n"
        "[output] fullscreen=0.5 silent=256 mode=ddraw deinterlace=Blend recordingdir=\n"
        ";winfast=1 ppenabled=1");
    EXPECT_EQ(options.channel, 3);
    EXPECT_EQ(options.delay, 700);
    EXPECT_EQ(options.channelsurfingdelay, 8000);
    EXPECT_EQ(options.timer, 0u);
    EXPECT_EQ(options.channellist.str(), "channels.txt");
    EXPECT_FALSE(options.fullscreen);
    EXPECT_TRUE(options.silent);
    EXPECT_EQ(options.mode, MODE_OPENGL);
    EXPECT_EQ(options.deinterlace, DEINT_BLEND);
    EXPECT_TRUE(options.recordingdir.empty());
    EXPECT_FALSE(options.ppenabled);
}

TEST_F(IniFile, RemembersTheCurrentChannelOnlyWhenAsked) {
    options.channel = 4;
    EXPECT_THAT(written(9), HasSubstr("\nchannel=4\n"));
    options.rememberchannel = true;
    EXPECT_THAT(written(9), HasSubstr("\nchannel=9\n"));
    // Channel 0 is a value like others and is saved; only nullopt means that there is no current
    // channel. The last check shows that saving 9 and 0 did not touch options.channel, which is
    // still 4.
    EXPECT_THAT(written(0), HasSubstr("\nchannel=0\n"));
    EXPECT_THAT(written(std::nullopt), HasSubstr("\nchannel=4\n"));
}

// The texts hold what the ini syntax itself uses: quotes, backslashes, expressions, line ends,
// comment and section signs, besides a byte that is not UTF-8. Two settings carry them because
// plain values of interface are written bare, while those of ppmode are quoted.
TEST_F(IniFile, GivesEveryTextBackUnchanged) {
    for (const std::string text : {"", "a b", "it's", "\\", "${x}", "$${${:a}}", "a${", "a\r",
                                   "a\r\n[b]\nc", "=", "#;", "\xFF\t"}) {
        options.interface.assign(text);
        options.ppmode.assign(text);
        writeIniFile(options, path, std::nullopt);
        // A fresh object, so that a value which was not read cannot pass for one that was. An
        // empty ppmode, for instance, has to replace the default de.
        Options reread;
        readIniFile(reread, path);
        EXPECT_EQ(reread.interface.str(), text);
        EXPECT_EQ(reread.ppmode.str(), text);
    }
}

TEST_F(IniFile, IgnoresTheLocale) {
    // Turkish has a decimal comma, and its "I" is not the capital of "i".
    const std::string command = "localedef -i tr_TR -f ISO-8859-9 '" + directory / "tr_TR" + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    setenv("LOCPATH", directory.path().c_str(), 1);
    ASSERT_TRUE(std::setlocale(LC_ALL, "tr_TR"));
    // Proves that the comma is really in force; without that the checks below would pass in any
    // locale.
    EXPECT_STREQ(std::localeconv()->decimal_point, ",");
    // A reader that followed the locale would stop 1.5e3 at the point and might not match GDI with
    // gdi. The expression adds 0.25 and 1, so both the reading and the printing of a fraction are
    // covered.
    read("[general] delay=1.5e3 [output] ppmode=${+ 0.25 1} mode=GDI");
    std::setlocale(LC_ALL, "C");
    unsetenv("LOCPATH");

    EXPECT_EQ(options.delay, 1500);
    EXPECT_EQ(options.ppmode.str(), "1.250000e+00");
    EXPECT_EQ(options.mode, MODE_GDI);
}

TEST_F(IniFile, SaysWhatItSkipped) {
    const CapturedLog log;
    // The third line exceeds the limit of 65536 bytes. It alone is dropped: the channel before it
    // and the delay after it are still taken.
    read("[general]\nchannel=7\nchannellist='" + std::string(100000, 'x') + "'\ndelay=9\n");
    EXPECT_EQ(options.channel, 7);
    EXPECT_EQ(options.channellist.str(), "channels.txt");
    EXPECT_EQ(options.delay, 9);
    EXPECT_THAT(log.text(), HasSubstr("Main: Line 3 of " + path +
                                      " is longer than 65536 bytes, it is skipped\n"));
    // This device never comes to an end, so without a limit on the whole file the read would not
    // return. Channel falls from 7 to 1, as the settings are reset before a file is read.
    readIniFile(options, "/dev/zero");
    EXPECT_EQ(options.channel, 1);
    EXPECT_THAT(log.text(), HasSubstr("Main: File /dev/zero goes on beyond 1048576 bytes, the "
                                      "rest of it is skipped\n"));
}

TEST_F(IniFile, SurvivesAWriteThatFailsHalfway) {
    read(kChangedFile);
    options.channel = 2;
    const CapturedLog log;
    rlimit original;
    getrlimit(RLIMIT_FSIZE, &original);
    // The saved text is longer than 200 bytes, so the write breaks off partway. Only the soft
    // limit is lowered, because a process without privileges could not raise the hard one again.
    const rlimit tight = {200, original.rlim_max};
    // By default this signal ends the process when a file outgrows the limit. Ignored, it lets the
    // write fail with an error that the code under test can handle.
    const auto handler = std::signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &tight);
    const std::string text = written();
    setrlimit(RLIMIT_FSIZE, &original);
    std::signal(SIGXFSZ, handler);

    EXPECT_EQ(text, kChangedFile);
    EXPECT_THAT(log.text(), HasSubstr("Main: Cannot write file " + path));
    // The settings file is the only entry, so the failed attempt has left no partial file beside
    // it.
    EXPECT_EQ(std::distance(fs::directory_iterator(directory.path()), {}), 1);
}

TEST_F(IniFile, KeepsItsLinkAndPermissions) {
    const std::string target = directory / "target";
    // The link leads nowhere at first, so the first write has to create the target through it. The
    // second finds a target with permissions of its own, which must survive along with the link.
    fs::create_symlink("target", path);
    writeIniFile(options, path, std::nullopt);
    fs::permissions(target, fs::perms(0640));
    options.channel = 2;
    writeIniFile(options, path, std::nullopt);

    EXPECT_TRUE(fs::is_symlink(path));
    EXPECT_THAT(readText(target), HasSubstr("\nchannel=2\n"));
    EXPECT_EQ(fs::status(target).permissions(), fs::perms(0640));
}

TEST_F(IniFile, NeverTakesThePlaceOfASpecialFile) {
    // Opening a pipe for writing normally waits for a reader, and there is none here. The test
    // therefore also shows that the write returns.
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    writeIniFile(options, path, std::nullopt);
    EXPECT_TRUE(fs::is_fifo(path));
}

TEST_F(CommandLine, TakesEveryOptionInEveryForm) {
    // The saved text is searched for between two line ends, so channel=7 cannot match inside a
    // longer name. Flags have an empty value, which is passed as an extra argument and must do no
    // harm.
    struct Case {
        std::vector<std::string> forms;
        std::string value;
        std::string saved;
    };
    const std::string other = directory / "other.ini";
    writeFile(other, "[general] delay=5");
    const Case cases[] = {
        {{"-if", "--interface", "/if", "/interface"}, "10.0.0.2", "interface=10.0.0.2"},
        {{"-c", "--channel", "/c", "/channel"}, "7", "channel=7"},
        {{"-f", "--fullscreen", "/f", "/fullscreen"}, "", "fullscreen=1"},
        {{"-s", "--silent", "/s", "/silent"}, "", "silent=1"},
        {{"-w", "--winfast", "/w", "/winfast"}, "", "winfast=1"},
        {{"-t", "--timer", "/t", "/timer"}, "30", "timer=30"},
        {{"-o", "--output", "/o", "/output"}, "GDI", "mode=gdi"},
        {{"-di", "--deinterlace", "/di", "/deinterlace"}, "mean", "deinterlace=mean"},
        {{"-cl", "--channel-list", "/cl", "/channellist"}, "/c/x.m3u", "channellist='/c/x.m3u'"},
        {{"-i", "--ini-file", "/i", "/inifile"}, other, "delay=5"},
        {{"-pp", "--pp-mode", "/pp", "/ppmode"}, "hb", "ppenabled=1\nppmode='hb'"},
    };
    for (const auto& [forms, value, saved] : cases) {
        for (const std::string& form : forms) {
            read(kDefaultFile);
            parse({form, value});
            EXPECT_THAT(written(), HasSubstr('\n' + saved + '\n')) << form;
        }
    }
}

TEST_F(CommandLine, ChangesOnlyWhatItNames) {
    read(kChangedFile);
    parse({"-fi", "/tmp/show.ts", "-o", "ddraw", "-f"});
    EXPECT_TRUE(options.recording);
    EXPECT_EQ(options.recordfile.str(), "/tmp/show.ts");
    EXPECT_EQ(written(), kChangedFile);

    // A value may begin with a dash: -1 goes to -t and is raised to 0. The unusable x gives the
    // default 1, not the 12 read before, and -cl at the end of the line empties the list.
    parse({"-t", "-1", "-c", "x", "-cl"});
    EXPECT_EQ(options.timer, 0u);
    EXPECT_EQ(options.channel, 1);
    EXPECT_TRUE(options.channellist.empty());
}

// Each command line decides anew: none at all gives the default name, arguments without -i give no
// name, and -i without a value gives the default again.
TEST_F(CommandLine, DecidesWhereTheSettingsAreSaved) {
    parse({});
    EXPECT_EQ(options.inifile.str(), "ombrix.ini");
    parse({"-c", "2"});
    EXPECT_EQ(options.inifile.str(), "");
    parse({"-i", path});
    EXPECT_EQ(options.inifile.str(), path);
    parse({"-i"});
    EXPECT_EQ(options.inifile.str(), "ombrix.ini");
}

TEST_F(CommandLine, YieldsToTheFileItNames) {
    writeFile(path, "[general] channel=3 [output] ppmode=vb");
    // The file's channel 3 beats -c 7 although -c comes later, and reading it also clears the
    // recording flag set by -fi. The list survives because the file names none. With -pp it is the
    // other way round: hb beats the file's vb.
    parse({"-pp", "hb", "-i", path, "-c", "7", "-fi", "show.ts", "-cl", "list"});
    EXPECT_EQ(options.channel, 3);
    EXPECT_FALSE(options.recording);
    EXPECT_EQ(options.recordfile.str(), "show.ts");
    EXPECT_EQ(options.channellist.str(), "list");
    EXPECT_EQ(options.ppmode.str(), "hb");
}

TEST_F(OptionsTest, SaysWhichValueCannotBeUsedAndWhatIsUsedInstead) {
    struct Case {
        std::string file;  // read first, over a mode and a deinterlacer that it may not name
        std::vector<std::string> arguments;
        std::string said;  // after the time stamp; empty for nothing at all
        std::string saved;
    };
    const std::string modes = " (overlay, gdi, opengl, opengl_nopbo, direct3d); ";
    const std::string deinterlacers = " (weave, discard, mean, blend); ";
    const std::string preset = "[output] mode=opengl deinterlace=blend";
    const std::string in = path + ": ";
    // clang-format off
    const Case cases[] = {
        {preset, {"-o", "foo"}, "Option -o foo is not an output mode" + modes + "opengl is used",
         "mode=opengl"},
        {preset, {"--output"}, "Option --output has no value; overlay is used", "mode=overlay"},
        {preset, {"/di", "sharp"},
         "Option /di sharp is not a deinterlacer" + deinterlacers + "blend is used",
         "deinterlace=blend"},
        {preset, {"-c", "abc"}, "Option -c abc is not a usable number; 1 is used", "channel=1"},
        {preset, {"-c", "1e10"}, "Option -c 1e10 is not a usable number; 1 is used", "channel=1"},
        {preset, {"-c"}, "Option -c has no value; 1 is used", "channel=1"},
        {preset, {"-t", "soon", "-c", "2"}, "Option -t soon is not a usable number; 0 is used",
         "timer=0"},
        {preset, {"--bogus", "-c", "2"}, "Option --bogus is unknown; it is ignored", "channel=2"},
        {preset, {"-c", "2", "3"}, "Argument 3 follows no option; it is ignored", "channel=2"},
        {preset, {"-c", "2", "-fi", "/tmp/a.ts", "-f", "--output", "GDI", "-cl", "-x"}, "",
         "mode=gdi"},
        // The report follows the parser, which drops empty arguments and searches on from where
        // it stands.
        {preset, {"-c", "", "5"}, "", "channel=5"},
        {preset, {"-t", "1", "-c", "2", "-t", "3"},
         "Option -t 1 is given more than once; this one is ignored", "timer=3"},
        {"[output] fullscreen=1", {"-f"}, "", "fullscreen=1"},
        {preset, {"-t", "-5"}, "Option -t -5 is not a time (0 minutes or more); 0 is used",
         "timer=0"},
        {"[general] timer=-5", {}, in + "general/timer=-5 is not a time (0 minutes or more); 0 is "
         "used", "timer=0"},
        {"[general] delay=-5", {}, in + "general/delay=-5 is not a delay (0 ms or more); 700 is "
         "used", "delay=700"},
        {"[general] channelsurfingdelay=-1", {}, in + "general/channelsurfingdelay=-1 is not a "
         "delay (0 ms or more); 8000 is used", "channelsurfingdelay=8000"},
        {"[output] fullscreen=7", {}, in + "output/fullscreen=7 is not a flag (0 or 1); 1 is used",
         "fullscreen=1"},
        {"[general] delay=0 hidemouseinfullscreendelay=-1 [output] fullscreen=1", {}, "",
         "hidemouseinfullscreendelay=-1"},
        {"[output] mode=foo", {}, in + "output/mode=foo is not an output mode" + modes +
         "opengl is used", "mode=opengl"},
        {"[output]\ndeinterlace=\n", {}, in + "output/deinterlace= is not a deinterlacer" +
         deinterlacers + "blend is used", "deinterlace=blend"},
        {"[general] channel=abc", {}, in + "general/channel=abc is not a usable number; 1 is used",
         "channel=1"},
        {"[output] fullscreen=yes", {},
         in + "output/fullscreen=yes is not a usable number; 0 is used", "fullscreen=0"},
        {"[general] channel=3.9 [output] mode=GDI", {}, "", "channel=3"},
    };
    // clang-format on
    for (const auto& [file, arguments, said, saved] : cases) {
        // An unusable name falls back on the value already held, so both start out different from
        // the defaults; otherwise keeping and resetting would look the same.
        options.mode = MODE_OPENGL;
        options.deinterlace = DEINT_BLEND;
        const CapturedLog log;
        read(file);
        parse(arguments);

        const std::string text = log.text();
        const std::string context = file + " " + testing::PrintToString(arguments);
        // Cuts off the time stamp and compares all that follows, so a second message would fail
        // the case too. With an empty log find() returns npos, and min() turns that into the
        // text's size, for which substr() gives an empty string instead of throwing.
        EXPECT_EQ(text.substr(std::min(text.find("] "), text.size())),
                  said.empty() ? "" : "] Main: " + said + '\n')
            << context;
        EXPECT_THAT(written(), HasSubstr('\n' + saved + '\n')) << context;
    }
}

TEST_F(CommandLine, PrintsHelpAndQuitsBeforeAnyOtherOption) {
    std::string savedAtQuit;
    testing::internal::CaptureStdout();
    // The callback saves at the moment of quitting, when -c 7 has not been applied although it
    // stands first. As the callback returns here, unlike one that ends the program, the parser
    // goes on and the channel becomes 7 after all.
    parse({"-c", "7", "--help"}, [&] { savedAtQuit = written(); });
    const std::string usage = testing::internal::GetCapturedStdout();

    EXPECT_THAT(usage, StartsWith("Ombrix version 0.20\n\nUsage:\n-i <file>"));
    EXPECT_THAT(usage, EndsWith("in ffmpeg format\n"));
    EXPECT_THAT(savedAtQuit, HasSubstr("\nchannel=1\n"));
    EXPECT_EQ(options.channel, 7);
}

}  // namespace
}  // namespace ombrix::test
