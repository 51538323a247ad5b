// Measures the real player from outside and prints one table.
// Arguments choose the rows whose names contain one of them.

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "bench/marked_clip.h"
#include "bench/probes.h"
#include "pipeline/core/locked_string.h"
#include "support/faults.h"
#include "support/stream_builder.h"
#include "support/stream_edits.h"
#include "support/waiting.h"

namespace ombrix::bench {
namespace {

using namespace std::chrono_literals;
using namespace test;

const std::string kGroup = "239.1.1.1:1234";
constexpr double kDelaySeconds = 0.7;
constexpr auto kFaultAt = 5s;

constexpr MarkedClip kStandardClips[] = {
    {"576i25 MPEG-2", "720x576", 25, 12,
     "-c:v mpeg2video -flags +ildct+ilme -bf 2 -b:v 5M -maxrate 5M -bufsize 1835k -c:a mp2 -b:a "
     "192k"},
    {"720p50 H.264", "1280x720", 50, 50,
     "-c:v libx264 -preset veryfast -b:v 8M -maxrate 8M -bufsize 4M -c:a ac3"},
    {"1080i25 H.264", "1920x1080", 25, 25,
     "-c:v libx264 -preset veryfast -flags +ildct+ilme -b:v 15M -maxrate 15M -bufsize 7M -c:a ac3"},
};
constexpr MarkedClip kDemandingClips[] = {
    {"720p60 H.264", "1280x720", 60, 60,
     "-c:v libx264 -preset veryfast -b:v 10M -maxrate 10M -bufsize 5M -c:a ac3"},
    {"20 Mbit/s MPEG-2", "1920x1080", 25, 12,
     "-c:v mpeg2video -flags +ildct+ilme -bf 2 -b:v 20M -maxrate 20M -bufsize 9781k -c:a mp2"},
};
constexpr const MarkedClip& kSd = kStandardClips[0];
// Where ffmpeg would write a PCR with each I picture as well, the group of pictures is longer than
// the period.
constexpr MarkedClip kSparseSd = {
    "576i25 MPEG-2, a PCR every 2.5 s", "720x576", 25, 250,
    "-c:v mpeg2video -flags +ildct+ilme -bf 2 -b:v 5M -maxrate 5M -bufsize 1835k -c:a mp2 -b:a "
    "192k -pcr_period 2500"};

/// The player on a desktop of its own, with its screen and its speakers watched.
struct Viewing {
    Viewing(const std::vector<std::string>& addresses, Arguments options) {
        std::string list;
        for (const std::string& address : addresses) list += "#EXTINF:0,Bench\n" + address + "\n";
        writeFile(directory / "channels.txt", list);
        // Left where the window manager puts it: a place asked for through SDL is taken again at
        // every change of the window's size, and the window manager's answer to that move has been
        // seen to bring the window back to the size before, a 4:3 one with the picture boxed in.
        Environment environment = desktop.environment();
        environment.insert(speakers.environment().begin(), speakers.environment().end());
        options.insert(options.begin(), OMBRIX_EXECUTABLE);
        player.emplace(options,
                       Process::Setup{environment, directory.path(), "", directory / "log"});

        std::string window;
        std::optional<Rect> area;
        const auto isShown = [&] {
            window = desktop.findWindow("^Ombrix - ");
            return (area = desktop.area(window)).has_value();
        };
        if (!eventually(isShown)) {
            throw std::runtime_error("no window:\n" + readText(directory / "log"));
        }
        screen.emplace(desktop, window, Rect{area->x, area->y, 1024, 576});
    }

    TempDir directory;
    Desktop desktop;
    Speakers speakers;
    SoundProbe sound{speakers};
    std::optional<Process> player;
    std::optional<ScreenProbe> screen;
};

struct Watched {
    std::vector<Sighting> pictures;
    Heard heard;
    double sentFrom;
    double cpuSeconds;
    double peakMb;
    std::optional<double> putUpMs;  // as the renderer last judged it
};

/// What the player's renderer says that putting a picture up takes it, by its latest line.
std::optional<double> putUpTimeIn(const std::string& log) {
    const std::string line = "Renderer: Putting a picture up takes ";
    const auto at = log.rfind(line);
    if (at == std::string::npos) return std::nullopt;
    return std::strtod(log.c_str() + at + line.size(), nullptr);
}

/// From a file, or by multicast when there are datagrams; for as long as the clip lasts and `more`.
Watched watch(const std::string& file, std::vector<Datagram> datagrams,
              const Arguments& options = {}, std::chrono::milliseconds more = 1700ms) {
    Viewing viewing({datagrams.empty() ? file : "udp://@" + kGroup}, options);
    const Sender sender(kGroup, std::move(datagrams));
    std::this_thread::sleep_for(std::chrono::seconds(MarkedClip::kSeconds) + more);
    const pid_t id = viewing.player->id();
    return {viewing.screen->sightings(),    viewing.sound.finish(),
            toSeconds(sender.start),        cpuSecondsOf(id),
            statusOf(id, "VmHWM") / 1024.0, putUpTimeIn(readText(viewing.directory / "log"))};
}

double ffmpegCpuSeconds(const MarkedClip& clip) {
    const std::string path = clip.path();
    const auto ofChildren = [] {
        rusage used{};
        getrusage(RUSAGE_CHILDREN, &used);
        return used.ru_utime.tv_sec + used.ru_stime.tv_sec +
               (used.ru_utime.tv_usec + used.ru_stime.tv_usec) / 1e6;
    };
    std::array<double, 3> runs;
    for (double& seconds : runs) {
        const double before = ofChildren();
        shell("ffmpeg -threads 1 -i " + path + " -f null -");
        seconds = ofChildren() - before;
    }
    std::ranges::sort(runs);
    return runs[1];
}

/// The straight line through the pictures' times: when a number is due.
struct Pace {
    explicit Pace(const std::vector<Sighting>& pictures) {
        for (const auto& [number, at] : pictures) {
            meanNumber += 1.0 * number / pictures.size();
            meanAt += at / pictures.size();
        }
        double spread = 0;
        for (const auto& [number, at] : pictures) {
            secondsPerPicture += (number - meanNumber) * (at - meanAt);
            spread += (number - meanNumber) * (number - meanNumber);
        }
        secondsPerPicture /= spread;
    }

    double due(int number) const { return meanAt + (number - meanNumber) * secondsPerPicture; }

    double meanNumber = 0, meanAt = 0, secondsPerPicture = 0;
};

/// For each full second's picture, its time and by how much its beep came after it.
std::vector<std::pair<double, double>> soundLags(const Watched& watched, const MarkedClip& clip) {
    std::vector<std::pair<double, double>> lags;
    for (const auto& [number, at] : watched.pictures) {
        if (number == 0 || number % clip.picturesPerSecond != 0) continue;
        double lag = INFINITY;
        for (const double beep : watched.heard.beeps) {
            if (std::abs(beep - at) < std::abs(lag)) lag = beep - at;
        }
        lags.emplace_back(at, lag);
    }
    return lags;
}

/// The numbers of the pictures judged, from `first` to before `end`.
struct Judged {
    int first, end;

    // Left out of a live stream: the group of pictures that is joined in the middle, the I and the
    // two B pictures of the next that the MPEG-2 decoder does not show before a P picture, and
    // those at the end that the decoder keeps until more arrive.
    Judged(const MarkedClip& clip, bool multicast)
        : first(multicast ? clip.gopPictures + 3 : 5),
          end(MarkedClip::kSeconds * clip.picturesPerSecond - (multicast ? 5 : 0)) {}

    /// Keeps only the sightings of judged pictures.
    void keep(std::vector<Sighting>& pictures) const {
        std::erase_if(pictures, [&](Sighting s) { return s.number < first || s.number >= end; });
    }
};

std::string measurePlay(const MarkedClip& clip, bool multicast, const Arguments& options = {}) {
    Watched watched =
        watch(clip.path(),
              multicast ? toDatagrams(readBytes(clip.path())) : std::vector<Datagram>(), options);
    const Judged judged(clip, multicast);
    auto& pictures = watched.pictures;
    judged.keep(pictures);
    if (pictures.size() < 2) return "no picture";

    const Pace pace(pictures);
    std::vector<double> errors;
    for (const auto& [number, at] : pictures) errors.push_back(std::abs(at - pace.due(number)));
    std::ranges::sort(errors);
    double worstLag = 0;
    for (const auto& [at, lag] : soundLags(watched, clip)) {
        if (std::abs(lag) > std::abs(worstLag)) worstLag = lag;
    }
    const auto& hum = watched.heard.hum;
    const auto breaks =
        std::ranges::count_if(hum.begin(), hum.end() - !hum.empty(), [&](auto span) {
            return span.to > pictures.front().at && span.to < pictures.back().at - 0.5;
        });
    const std::string putUp =
        watched.putUpMs ? formatText("%4.1f ms", *watched.putUpMs) : std::string("   ? ms");
    return formatText(
        "CPU %4.2fx (%.2f s)  peak %3.0f MB  shown %5.1f %%  put up %s  timing p99 %4.1f ms  "
        "speed %+.3f %%  sound %+5.1f ms, %td breaks",
        watched.cpuSeconds / ffmpegCpuSeconds(clip), watched.cpuSeconds, watched.peakMb,
        100.0 * pictures.size() / (judged.end - judged.first), putUp.c_str(),
        1000 * errors[errors.size() * 99 / 100],
        100 / (pace.secondsPerPicture * clip.picturesPerSecond) - 100, 1000 * worstLag, breaks);
}

std::string measureFault(const Fault& fault) {
    auto datagrams = toDatagrams(readBytes(kSd.path()));
    fault.inflict(datagrams, kFaultAt);
    const Watched watched = watch(kSd.path(), std::move(datagrams));
    const auto& pictures = watched.pictures;
    if (pictures.empty() || pictures.back().number < 390) return "the picture did not come back";

    double still = 0;
    for (std::size_t i = 1; i < pictures.size(); ++i) {
        still = std::max(still, pictures[i].at - pictures[i - 1].at);
    }
    // To the first beep from which on all are within 20 ms.
    const double over =
        watched.sentFrom + std::chrono::duration<double>(kFaultAt + fault.length).count();
    double inStepAt = over;
    for (const auto& [at, lag] : soundLags(watched, kSd)) {
        if (at > over && std::abs(lag) > 0.020) inStepAt = at + 1;
    }
    return formatText("still for %.2f s  sound in step %.1f s after it", still, inStepAt - over);
}

/// A clip spoiled in one way, at one of its stamps or tables.
struct TimeBaseCase {
    const char* name;
    const MarkedClip& clip;
    bool byMulticastToo;
    void (*spoil)(Bytes& clip);
};

constexpr std::int64_t kHourMs = 3600000;
constexpr std::int64_t kJumpAtMs = 8000;
// Before the jump, every stamp lies within 10 s below the wrap; the jump takes them across it.
constexpr std::int64_t kBelowWrapMs = (1LL << 33) / 90 - 10000;

/// From the first PCR at 8 s on, every stamp moves by `jumpMs`, and that PCR by `damageMs` more.
void jump(Bytes& clip, std::int64_t jumpMs, std::int64_t damageMs = 0) {
    jumpAt(clip, kJumpAtMs, jumpMs, damageMs);
}

/// From the packet `afterMs` after the last PCR before 8 s on, every stamp moves by `jumpMs`.
void jumpBetweenPcrs(Bytes& clip, std::int64_t afterMs, std::int64_t jumpMs) {
    const std::size_t pcr = lastPcrPacketBefore(clip, pcrPacketAt(clip, kJumpAtMs));
    shiftStamps(std::span(clip).subspan(packetAfterPcr(clip, pcr, afterMs)), jumpMs);
}

/// From the first PCR at 8 s on, every PTS and DTS moves by `jumpMs`, and no PCR.
void jumpUnits(Bytes& clip, std::int64_t jumpMs) {
    shiftUnitStamps(std::span(clip).subspan(pcrPacketAt(clip, kJumpAtMs)), jumpMs);
}

/// No PAT or PMT in the first 2 s, and the last PCR before the first PMT moved.
void tablesLate(Bytes& clip, std::int64_t damageMs) {
    removeTables(clip, pcrPacketAt(clip, 2000));
    shiftPcr(std::span(clip).subspan(lastPcrPacketBefore(clip, firstPmtPacket(clip))), damageMs);
}

const TimeBaseCase kTimeBaseCases[] = {
    {"jump +1 h, its first PCR 3 s short", kSd, true, [](Bytes& c) { jump(c, kHourMs, -3000); }},
    {"jump +1 h, its first PCR 3 s short, sparse", kSparseSd, false,
     [](Bytes& c) { jump(c, kHourMs, -3000); }},
    {"jump +1 h over the wrap, its first PCR 3 s short", kSd, false,
     [](Bytes& c) {
         jump(c, kHourMs, -3000);
         shiftStamps(c, kBelowWrapMs);
     }},
    {"jump -5 s, its first PCR 1 s short", kSd, false, [](Bytes& c) { jump(c, -5000, -1000); }},
    {"jump +1 h, its first PCR 3 s long, sparse", kSparseSd, false,
     [](Bytes& c) { jump(c, kHourMs, 3000); }},
    {"jump -5 s 1.5 s after a PCR, sparse", kSparseSd, false,
     [](Bytes& c) { jumpBetweenPcrs(c, 1500, -5000); }},
    {"jump +1 h 0.5 s after a PCR, sparse", kSparseSd, false,
     [](Bytes& c) { jumpBetweenPcrs(c, 500, kHourMs); }},
    {"tables from 2 s, the PCR before them 3 s short", kSd, false,
     [](Bytes& c) { tablesLate(c, -3000); }},
    {"tables from 2 s, the PCR before them 3 s long", kSd, false,
     [](Bytes& c) { tablesLate(c, 3000); }},
    {"no PCR", kSd, true, [](Bytes& c) { clearPcrPid(c); }},
    {"no PCR, jump +1 h", kSd, true,
     [](Bytes& c) {
         clearPcrPid(c);
         jump(c, kHourMs);
     }},
    {"no PCR, jump -5 s", kSd, true,
     [](Bytes& c) {
         clearPcrPid(c);
         jump(c, -5000);
     }},
    {"PTS and DTS jump -5 s, PCRs run on", kSd, false, [](Bytes& c) { jumpUnits(c, -5000); }},
    {"PTS and DTS jump -0.5 s, PCRs run on", kSd, false, [](Bytes& c) { jumpUnits(c, -500); }},
    // What late tables, and a jump, cost where nothing else is wrong.
    {"tables from 2 s", kSd, false, [](Bytes& c) { removeTables(c, pcrPacketAt(c, 2000)); }},
    {"clean jump +1 h", kSd, true, [](Bytes& c) { jump(c, kHourMs); }},
    {"clean jump +1 h, sparse", kSparseSd, false, [](Bytes& c) { jump(c, kHourMs); }},
};

/// The clean clip's datagrams, which its PCRs time, carrying the spoiled clip's packets.
std::vector<Datagram> carrying(const Bytes& clean, const Bytes& spoiled) {
    if (spoiled.size() != clean.size()) throw std::logic_error("packets added or removed");
    std::vector<Datagram> datagrams = toDatagrams(clean);
    auto from = spoiled.begin();
    for (Datagram& datagram : datagrams) {
        std::copy_n(from, datagram.bytes.size(), datagram.bytes.begin());
        from += datagram.bytes.size();
    }
    return datagrams;
}

/// The longest time from `from` to `to` in which no hum was heard.
double longestSilence(const std::vector<Heard::Span>& hum, double from, double to) {
    double longest = 0, heardTo = from;
    for (const auto& span : hum) {
        if (span.from > heardTo) longest = std::max(longest, std::min(span.from, to) - heardTo);
        heardTo = std::max(heardTo, span.to);
    }
    return std::max(longest, to - heardTo);
}

// All the hum heard while watching counts, since the clip holds no more than 16 s of it: a sound
// that comes late but whole plays on past the pictures. A silence counts while the judged
// pictures are due, or shown if they come later.
std::string measureTimeBase(const TimeBaseCase& spoiled, bool multicast) {
    const MarkedClip& clip = spoiled.clip;
    const Bytes clean = readBytes(clip.path());
    Bytes bytes = clean;
    spoiled.spoil(bytes);
    const TempDir files;
    writeFile(files / "spoiled.ts", bytes);
    // Long enough for a clip that stops for seconds and then plays on to its end.
    Watched watched = watch(files / "spoiled.ts",
                            multicast ? carrying(clean, bytes) : std::vector<Datagram>(), {}, 6s);
    const Judged judged(clip, multicast);
    auto& pictures = watched.pictures;
    judged.keep(pictures);
    const double pictureSeconds = 1.0 / clip.picturesPerSecond;

    std::string still = "none", first = "none", silence = "-";
    double heard = 0;
    for (const auto& [from, to] : watched.heard.hum) heard += to - from;
    if (!pictures.empty()) {
        const Sighting firstSeen = pictures.front(), lastSeen = pictures.back();
        const double endDue = firstSeen.at + (judged.end - firstSeen.number) * pictureSeconds;
        // Until the last picture, or until it was due where the pictures stop for good.
        double longest = lastSeen.number < judged.end - 1 ? endDue - lastSeen.at : 0;
        for (std::size_t i = 1; i < pictures.size(); ++i) {
            longest = std::max(longest, pictures[i].at - pictures[i - 1].at);
        }
        still = formatText("%.2f s", longest);
        first = std::to_string(firstSeen.number);
        const double startDue = firstSeen.at - (firstSeen.number - judged.first) * pictureSeconds;
        silence = formatText(
            "%.2f s", longestSilence(watched.heard.hum, startDue, std::max(endDue, lastSeen.at)));
    }
    std::vector<int> numbers;
    for (const Sighting& seen : pictures) numbers.push_back(seen.number);
    std::ranges::sort(numbers);
    const auto shown = std::ranges::unique(numbers).begin() - numbers.begin();
    return formatText(
        "still %-7s  shown %5.1f %%  sound %4.1f s of %d  longest silence %-7s  first picture %s",
        still.c_str(), 100.0 * shown / (judged.end - judged.first), heard, MarkedClip::kSeconds,
        silence.c_str(), first.c_str());
}

std::string measureChannelChange(const MarkedClip& clip, bool multicast) {
    const std::string address = multicast ? "udp://@" + kGroup : clip.path();
    const auto datagrams =
        multicast ? toDatagrams(readBytes(clip.path())) : std::vector<Datagram>();
    Viewing viewing({address, address}, {});
    const Sender sender(kGroup, datagrams);
    double longest = 0;
    std::this_thread::sleep_for(2s);
    while (now() < toSeconds(sender.start) + MarkedClip::kSeconds - 3) {
        const double pressedAt = now();
        viewing.desktop.run("xdotool key Up");
        const bool shown = eventually([&] {
            const auto seen = viewing.screen->sightings();
            const auto next =
                std::ranges::find_if(seen, [&](Sighting s) { return s.at > pressedAt + 0.5; });
            if (next != seen.end()) longest = std::max(longest, next->at - pressedAt);
            return next != seen.end();
        });
        if (!shown) return "no picture";
    }
    const double allowed = kDelaySeconds + MarkedClip::kLeadSeconds +
                           1.0 * clip.gopPictures / clip.picturesPerSecond + 0.3;
    return formatText("first picture after at most %.2f s (allowed: %.2f s)", longest, allowed);
}

void run(const Arguments& wanted) {
    const auto row = [&](const std::string& name, const std::function<std::string()>& measure) {
        const auto names = [&](const std::string& part) { return countOf(name, part) > 0; };
        if (!wanted.empty() && std::ranges::none_of(wanted, names)) return;
        std::printf("%-64s %s\n", name.c_str(), measure().c_str());
        std::fflush(stdout);
    };
    const auto fromBoth = [&](const std::string& what, const MarkedClip& clip, auto measure) {
        row(what + clip.name + ", file", [&] { return measure(clip, false); });
        row(what + clip.name + ", multicast", [&] { return measure(clip, true); });
    };
    const auto play = [](const MarkedClip& clip, bool multicast) {
        return measurePlay(clip, multicast);
    };

    for (const MarkedClip& clip : kStandardClips) fromBoth("play ", clip, play);
    for (const MarkedClip& clip : kDemandingClips) fromBoth("load ", clip, play);
    for (const std::string mode : {"gdi", "opengl", "opengl_nopbo", "direct3d"}) {
        row("output " + mode, [&] { return measurePlay(kSd, false, {"-o", mode}); });
    }
    for (const MarkedClip& clip : kStandardClips)
        fromBoth("change to ", clip, measureChannelChange);
    for (const Fault& fault : kFaults) {
        row(std::string("fault: ") + fault.description, [&] { return measureFault(fault); });
    }
    for (const TimeBaseCase& spoiled : kTimeBaseCases) {
        const std::string name = std::string("timebase: ") + spoiled.name;
        row(name + ", file", [&] { return measureTimeBase(spoiled, false); });
        if (spoiled.byMulticastToo) {
            row(name + ", multicast", [&] { return measureTimeBase(spoiled, true); });
        }
    }
}

}  // namespace
}  // namespace ombrix::bench

int main(int argc, char** argv) {
    ombrix::test::enterPrivateNetwork(argv);
    ombrix::bench::run({argv + 1, argv + argc});
}
