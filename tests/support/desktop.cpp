/*
 * Runs a real X server, window manager and sound server as child processes, so that tests can see
 * and hear what a program does. The constructors start them one after another and wait for a sign
 * of readiness where a later step depends on it. Pixels are read from the X server's framebuffer
 * file, mapped into memory, while windows are queried through command-line tools. Sound is
 * recorded from the sink's monitor into a file, and its newest part is measured for tones.
 */
#include "support/desktop.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <complex>
#include <csignal>
#include <fstream>
#include <numbers>
#include <sstream>

#include "pipeline/core/locked_string.h"
#include "support/waiting.h"

namespace ombrix::test {
namespace {

// Coding moves a flat colour by a few steps. A picture shown in the wrong sample range moves the
// card's colours by 11 or more (32 becomes 43 or 19, 208 becomes 195 or 224), which must show.
constexpr int kColourSlack = 8;

void require(bool condition, const std::string& failure) {
    if (!condition) throw std::runtime_error(failure);
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const Rect& rect) {
    return out << rect.width << "x" << rect.height << "+" << rect.x << "+" << rect.y;
}

std::ostream& operator<<(std::ostream& out, const Colour& colour) {
    return out << "rgb(" << colour.red << ", " << colour.green << ", " << colour.blue << ")";
}

bool looksLike(Colour seen, Colour expected) {
    return std::max({std::abs(seen.red - expected.red), std::abs(seen.green - expected.green),
                     std::abs(seen.blue - expected.blue)}) <= kColourSlack;
}

Desktop::Desktop() {
    // Only the abstract socket, which belongs to the test's own network namespace. The number must
    // still differ from other tests': it names the file that the server compiles its keymap into.
    const std::string number = formatText(":%d", 100 + getpid() % 50000);
    server.emplace(Arguments{"Xvfb", number, "-displayfd", "1", "-nolisten", "unix", "-nolisten",
                             "tcp", "-noreset", "-nocursor", "-fbdir", files.path(), "-screen", "0",
                             formatText("%dx%dx24", kScreen.width, kScreen.height)},
                   Process::Setup{.outputFile = files / "display", .errorFile = files / "log"});
    // The server writes its display number here once it is up. Only the line break shows that the
    // number is complete; until then the file may be missing, empty or half written.
    require(eventually([&] { return readText(files / "display").ends_with('\n'); }),
            "Xvfb did not start: " + readText(files / "log"));
    // An empty value unsets the variable for the child, so programs cannot find the Wayland
    // session or message bus of the surrounding machine.
    variables = {{"DISPLAY", ":" + std::to_string(std::stoi(readText(files / "display")))},
                 {"HOME", files.path()},
                 {"XDG_RUNTIME_DIR", files.path()},
                 {"LC_ALL", "C.UTF-8"},
                 {"WAYLAND_DISPLAY", ""},
                 {"DBUS_SESSION_BUS_ADDRESS", ""},
                 {"SDL_VIDEODRIVER", ""}};

    // An XWD file: a header, a colour map and the pixels.
    const std::string screen = files / "Xvfb_screen0";
    const platform::Descriptor file(open(screen.c_str(), O_RDONLY | O_CLOEXEC));
    const std::size_t size = std::filesystem::file_size(screen);
    // The mapping is shared so that whatever the server draws later shows up in it, and it
    // outlives the descriptor.
    mapping = {
        static_cast<std::uint8_t*>(mmap(nullptr, size, PROT_READ, MAP_SHARED, file.get(), 0)),
        size};
    const auto* header = reinterpret_cast<const std::uint32_t*>(mapping.data());
    // The header's words are big-endian: word 0 is the header's size, word 19 the number of colour
    // map entries, 12 bytes each. A header of 160 bytes and 256 entries would put the pixels at
    // 160 + 3072 = 3232.
    pixels = mapping.data() + ntohl(header[0]) + 12 * ntohl(header[19]);

    // Of the window manager's own bindings only those on its frames are left.
    writeFile(files / "rc.xml",
              "<openbox_config xmlns='http://openbox.org/3.4/rc'>"
              "<keyboard><keybind key='W-F12'><action name='Raise'/></keybind></keyboard>"
              "<mouse><context name='Titlebar'><mousebind button='Left' action='Drag'>"
              "<action name='Move'/></mousebind></context></mouse></openbox_config>");
    windowManager.emplace(Arguments{"openbox", "--sm-disable", "--config-file", files / "rc.xml",
                                    "--startup", "touch " + files / "ready"},
                          Process::Setup{variables, "", "/dev/null", "/dev/null"});
    require(eventually([&] { return std::filesystem::exists(files / "ready"); }),
            "openbox did not start");
}

Desktop::~Desktop() {
    // The members go after this, in reverse order: window manager, server, and last the directory
    // with the mapped file.
    munmap(const_cast<std::uint8_t*>(mapping.data()), mapping.size());
}

Colour Desktop::pixel(int x, int y) const {
    // Off the screen the answer is a colour that looksLike matches with no colour in the range 0
    // to 255.
    if (x < 0 || y < 0 || x >= kScreen.width || y >= kScreen.height) return {-255, -255, -255};
    // Volatile because another process changes this memory, so a polling loop must read it afresh.
    // Rows follow one another without padding, 4 bytes a pixel: (10, 2) is at 4 * (2 * 1280 + 10)
    // = 10280.
    const volatile std::uint8_t* bgr = pixels + 4 * (y * kScreen.width + x);
    return {bgr[2], bgr[1], bgr[0]};
}

void Desktop::saveScreenshot(const std::string& pngPath) const {
    writeFile(files / "screenshot.xwd", mapping);
    shell("ffmpeg -v error -y -i " + files / "screenshot.xwd" + " -pix_fmt rgb24 '" + pngPath +
          "'");
}

std::string Desktop::run(const std::string& command) const {
    // shell throws on a nonzero exit code, which this prevents; whatever the command printed
    // before it failed is still returned.
    return shell("(" + command + ") || true", variables);
}

std::string Desktop::findWindow(const std::string& title) const {
    const std::string ids = run("xdotool search --onlyvisible --name '" + title + "'");
    return ids.substr(0, ids.find('\n'));
}

std::optional<Rect> Desktop::area(const std::string& window) const {
    if (window.empty()) return std::nullopt;
    // xwininfo prints the absolute X and Y before width and height, the order read below. A window
    // that has gone yields too few numbers.
    std::istringstream numbers(
        run("xwininfo -id " + window + " | awk '/Absolute|Width:|Height:/ {print $NF}'"));
    Rect rect;
    if (!(numbers >> rect.x >> rect.y >> rect.width >> rect.height)) return std::nullopt;
    return rect;
}

bool Desktop::activate(const std::string& window) const {
    return !window.empty() &&
           run("xdotool windowactivate " + window + " getactivewindow") == window + "\n";
}

Speakers::Speakers(const std::string& sink) {
    const std::string socket = files / "socket";
    variables = {{"PULSE_SERVER", "unix:" + socket},
                 {"PULSE_COOKIE", files / "cookie"},
                 {"SDL_AUDIODRIVER", "pulse"}};
    server.emplace(Arguments{"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1",
                             "--use-pid-file=no", "--disable-shm", "-L", sink, "-L",
                             "module-native-protocol-unix auth-anonymous=1 socket=" + socket},
                   Process::Setup{{{"HOME", files.path()}, {"XDG_RUNTIME_DIR", files.path()}},
                                  "",
                                  "/dev/null",
                                  files / "log"});
    require(eventually([&] { return !shell("pactl info || true", variables).empty(); }),
            "pulseaudio did not start: " + readText(files / "log"));
    recorder.emplace(Arguments{"parec", "-d", "out.monitor", "--raw", "--format=s16le",
                               "--rate=48000", "--channels=2", "--latency-msec=20"},
                     Process::Setup{variables, "", files / "played", "/dev/null"});
}

void Speakers::freeze() {
    server->signal(SIGSTOP);
    const std::string status = "/proc/" + std::to_string(server->id()) + "/status";
    // SIGSTOP does not take effect at once, so the kernel's own process state is watched.
    require(eventually([&] { return readText(status).find("(stopped)") != std::string::npos; }),
            "the sound server did not stop");
}

void Speakers::thaw() {
    server->signal(SIGCONT);
}

double Speakers::level(int channel, int hz) const {
    std::array<std::array<std::int16_t, 2>, kRateHz / 10> frames;
    std::ifstream file(files / "played", std::ios::binary | std::ios::ate);
    // A frame is two 16-bit samples, 4 bytes. The size is rounded down to whole frames, then 4800
    // of them (19200 bytes) are stepped back. With less recorded, the seek and the read fail and
    // the level is 0.
    file.seekg(file.tellg() / 4 * 4 - std::streamoff{sizeof frames});
    if (!file.read(reinterpret_cast<char*>(frames.data()), sizeof frames)) return 0;

    std::complex<double> sum;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        // Correlates the samples with a rotating phase, so the tone adds up whatever its own
        // phase. A sine of amplitude A sums to A * 4800 / 2, which the scaling below undoes.
        // Multiples of 10 Hz fit whole periods into the window and do not leak into each other.
        sum +=
            std::polar(1.0, 2 * std::numbers::pi * hz * i / kRateHz) * (1.0 * frames[i][channel]);
    }
    return std::abs(sum) * 2 / frames.size() / 32768;
}

}  // namespace ombrix::test
