#include <gmock/gmock.h>

#include <mutex>

#include "pipeline/decode/decoder.h"
#include "pipeline/demux/ts_packet.h"
#include "pipeline/source/udp_source.h"
#include "support/clips.h"
#include "support/decoding.h"
#include "support/network.h"
#include "support/stream_builder.h"
#include "support/stream_edits.h"
#include "support/waiting.h"

namespace ombrix::test {
namespace {

constexpr int kPictureMs = 40;

/// Ten seconds of 576i television with its sound; `more` may space its PCRs or move its times.
std::string television(const std::string& more = "") {
    return ffmpegOutput(
        "-f lavfi -i testsrc2=s=720x576:r=25 -f lavfi -i sine=f=440:r=48000 -t 10 -c:v mpeg2video "
        "-q:v 4 -g 250 -bf 2 -flags +ilme+ildct -c:a mp2 " +
        more);
}

/// Where the packets that carry a PCR begin.
std::vector<std::size_t> pcrPackets(const Bytes& stream) {
    std::vector<std::size_t> found;
    for (std::size_t at = 0; at + kPacketBytes <= stream.size(); at += kPacketBytes) {
        const TsPacket packet{ByteView(stream).subspan(at).first<kPacketBytes>()};
        if (packet.pcr()) found.push_back(at);
    }
    return found;
}

/// How far each picture's time lies after the one before.
std::vector<int> steps(const std::vector<StreamTime>& times) {
    std::vector<int> all;
    for (std::size_t i = 1; i < times.size(); ++i) all.push_back(msAfter(times[i], times[i - 1]));
    return all;
}

/// The times at which the pictures are shown, as the renderer shows them: one due before the one
/// shown last is dropped as late.
std::vector<StreamTime> shownTimes(const RecordedPictures& pictures, int* dropped = nullptr) {
    std::vector<StreamTime> times;
    for (const StreamTime at : pictures.dueTimes()) {
        if (!times.empty() && msAfter(at, times.back()) <= 0) {
            if (dropped) ++*dropped;
            continue;
        }
        times.push_back(at);
    }
    return times;
}

// A bit flipped in a PCR base moves it by seconds; the pictures around it must not follow it.
TEST(TimeBase, APcrMovedInAFilePlaysEveryPictureInTurn) {
    for (const std::string spacing : {"", "-pcr_period 2500"}) {
        const Bytes clean = readBytes(television(spacing));
        const std::vector<std::size_t> pcrs = pcrPackets(clean);
        ASSERT_GE(pcrs.size(), 4U);
        Playback undamaged;
        undamaged.play(clean);
        for (const int damageMs : {-8000, -3000, 1500}) {
            Bytes damaged = clean;
            shiftPcr(std::span(damaged).subspan(pcrs[pcrs.size() / 2]), damageMs);
            Playback playback;
            playback.play(damaged);
            ASSERT_EQ(playback.pictures.shown.size(), undamaged.pictures.shown.size())
                << spacing << " " << damageMs;
            EXPECT_THAT(steps(shownTimes(playback.pictures)), testing::Each(kPictureMs))
                << spacing << " " << damageMs;
        }
    }
}

// Two recordings joined end to end: the second one's times are an hour on. Where the PCRs lie
// seconds apart, the pictures of the first one run on for seconds past its last PCR.
TEST(TimeBase, TwoFilesJoinedPlayEveryPictureInTurn) {
    for (const std::string spacing : {"", "-pcr_period 2500"}) {
        Bytes joined = readBytes(television(spacing));
        const Bytes second = readBytes(television(spacing + " -output_ts_offset 3600"));
        Playback first, alone;
        first.play(joined);
        alone.play(second);
        joined.insert(joined.end(), second.begin(), second.end());
        Playback playback;
        playback.play(joined);
        // The first one's last pictures come out only once more follows.
        ASSERT_GE(playback.pictures.shown.size(),
                  first.pictures.shown.size() + alone.pictures.shown.size())
            << spacing;
        int dropped = 0;
        const std::vector<int> all = steps(shownTimes(playback.pictures, &dropped));
        EXPECT_EQ(dropped, 0) << spacing;
        EXPECT_THAT(all, testing::Each(testing::Gt(0))) << spacing;
        // At the join, a picture's time after the pictures or the sound, which here runs on 0.1 s
        // longer, whichever ends later.
        EXPECT_THAT(all, testing::Each(testing::Le(200))) << spacing;
    }
}

/// How far each write of sound lies after the end of the one before, in milliseconds.
std::vector<int> soundGaps(const RecordedSound& sound) {
    constexpr double kFramesPerMs = 48;
    std::vector<int> gaps;
    for (std::size_t i = 1; i < sound.stamps.size(); ++i) {
        const auto& [frame, timeMs] = sound.stamps[i];
        const auto& [frameBefore, timeBeforeMs] = sound.stamps[i - 1];
        const double endBeforeMs = timeBeforeMs + (frame - frameBefore) / kFramesPerMs;
        gaps.push_back(static_cast<int>(std::lround(timeMs - endBeforeMs)));
    }
    return gaps;
}

/// Something that a recorder or a multiplexer does to the time base of a clean clip.
struct Spoiling {
    const char* what;
    std::string more;  // that ffmpeg is told, such as the spacing of the PCRs
    void (*spoil)(Bytes& stream);
    int latePictures = 0;  // that the renderer may drop
};

// Whatever comes with a jump, or where the program has no PCR, every picture is shown in turn, and
// the sound neither overlaps itself nor pauses for long.
TEST(TimeBase, AJumpPlaysEveryPictureAndAllTheSoundInTurnWhateverComesWithIt) {
    constexpr std::int64_t kHour = 3600000;
    const Spoiling spoilings[] = {
        {"a jump whose first PCR is 3 s short", "",
         [](Bytes& s) { jumpAt(s, 5000, kHour, -3000); }},
        {"a jump whose first PCR is 3 s short, PCRs 2.5 s apart", "-pcr_period 2500",
         [](Bytes& s) { jumpAt(s, 5000, kHour, -3000); }},
        {"a jump back whose first PCR is 1 s short", "",
         [](Bytes& s) { jumpAt(s, 5000, -5000, -1000); }},
        {"a jump whose first PCR is 3 s long, PCRs 2.5 s apart", "-pcr_period 2500",
         [](Bytes& s) { jumpAt(s, 5000, kHour, 3000); }},
        {"a jump back 1.5 s after a PCR, PCRs 2.5 s apart", "-pcr_period 2500",
         [](Bytes& s) {
             shiftStamps(std::span(s).subspan(packetAfterPcr(s, pcrPacketAt(s, 2500), 1500)),
                         -5000);
         }},
        {"a jump 0.5 s after a PCR, PCRs 2.5 s apart", "-pcr_period 2500",
         [](Bytes& s) {
             shiftStamps(std::span(s).subspan(packetAfterPcr(s, pcrPacketAt(s, 5000), 500)), kHour);
         }},
        {"no PCR", "", [](Bytes& s) { clearPcrPid(s); }},
        {"no PCR, and a jump", "",
         [](Bytes& s) {
             jumpAt(s, 5000, kHour);
             clearPcrPid(s);
         }},
        {"no PCR, and a jump back", "",
         [](Bytes& s) {
             jumpAt(s, 5000, -5000);
             clearPcrPid(s);
         }},
        {"time stamps that jump back while the PCRs run on", "",
         [](Bytes& s) { shiftUnitStamps(std::span(s).subspan(pcrPacketAt(s, 5000)), -5000); }},
        // Less than the pictures' reordering back, the first picture sent after the jump seems to
        // go on from those before it, until the sound tells the jump: it is late.
        {"time stamps that jump half a second back while the PCRs run on", "",
         [](Bytes& s) { shiftUnitStamps(std::span(s).subspan(pcrPacketAt(s, 5000)), -500); }, 1},
        // As broadcast, 120 ms of sound to a unit: the jump back seems to go on from those before
        // it for the sound too.
        {"time stamps that jump half a second back, long units of sound", "-b:a 192k",
         [](Bytes& s) { shiftUnitStamps(std::span(s).subspan(pcrPacketAt(s, 5000)), -500); }, 1},
        {"tables 2 s late, the last PCR before them 3 s short", "",
         [](Bytes& s) {
             const std::size_t tablesAt = pcrPacketAt(s, 2000);
             shiftPcr(std::span(s).subspan(lastPcrPacketBefore(s, tablesAt)), -3000);
             removeTables(s, tablesAt);
         }},
        {"tables 2 s late, the last PCR before them 3 s long", "",
         [](Bytes& s) {
             const std::size_t tablesAt = pcrPacketAt(s, 2000);
             shiftPcr(std::span(s).subspan(lastPcrPacketBefore(s, tablesAt)), 3000);
             removeTables(s, tablesAt);
         }},
    };
    for (const Spoiling& spoiling : spoilings) {
        const Bytes clean = readBytes(television(spoiling.more));
        Playback undamaged;
        undamaged.play(clean);
        Bytes spoiled = clean;
        spoiling.spoil(spoiled);
        Playback playback;
        playback.play(spoiled);
        // Pictures before a late table are not decoded: they may lack the pictures they need.
        EXPECT_GE(playback.pictures.shown.size() + 50, undamaged.pictures.shown.size())
            << spoiling.what;
        int dropped = 0;
        EXPECT_THAT(steps(shownTimes(playback.pictures, &dropped)),
                    testing::Each(testing::AllOf(testing::Gt(0), testing::Le(200))))
            << spoiling.what;
        EXPECT_LE(dropped, spoiling.latePictures) << spoiling.what;
        EXPECT_THAT(soundGaps(playback.sound),
                    testing::Each(testing::AllOf(testing::Ge(-1), testing::Le(200))))
            << spoiling.what;
    }
}

/// Notes the time of each picture as it leaves its decoder.
struct Timed : RecordedPictures {
    void queuePicture(const Picture& picture) override {
        const std::lock_guard lock(mutex);
        times.push_back(picture.pts);
    }

    std::size_t count() {
        const std::lock_guard lock(mutex);
        return times.size();
    }

    std::mutex mutex;
    std::vector<StreamTime> times;
};

TEST(TimeBase, APcrMovedOnTheWayPlaysEveryPictureInTurn) {
    // A live stream's last pictures stay in its decoder, which waits for more.
    constexpr std::size_t kJudgedPictures = 125;
    const std::vector<Datagram> clean = toDatagrams(readBytes(television()));
    for (const int damageMs : {-3000, 1500}) {
        std::vector<Datagram> datagrams = clean;
        for (std::size_t i = datagrams.size() / 4; i < datagrams.size(); ++i) {
            if (const auto pcrs = pcrPackets(datagrams[i].bytes); !pcrs.empty()) {
                shiftPcr(std::span(datagrams[i].bytes).subspan(pcrs[0]), damageMs);
                break;
            }
        }
        Timer clock(700);
        event_queue events;
        StreamObserver nobody;
        Timed pictures;
        RecordedSound sound;
        udpSource source({clock, events, nobody}, "", "");
        ASSERT_TRUE(source.open("239.1.1.4:1234"));
        const Sender sender("239.1.1.4:1234", std::move(datagrams));
        ASSERT_TRUE(eventually(
            [&] {
                events.pop_decoder([&](const DecoderEvent& event) {
                    if (event.decoder) event.decoder->bindAndStart({&pictures, &sound});
                });
                return pictures.count() >= kJudgedPictures || sender.done();
            },
            std::chrono::minutes(1)));
        ASSERT_TRUE(eventually([&] { return pictures.count() >= kJudgedPictures; }));
        const std::lock_guard lock(pictures.mutex);
        pictures.times.resize(kJudgedPictures);
        EXPECT_THAT(steps(pictures.times), testing::Each(kPictureMs)) << damageMs;
    }
}

}  // namespace
}  // namespace ombrix::test
