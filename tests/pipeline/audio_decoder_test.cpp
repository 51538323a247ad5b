/*
 * Plays generated clips through the whole pipeline and compares the recorded sound with what
 * FFmpeg decodes from the same data. Playback collects the samples, the formats that were opened
 * and a time stamp for each write. The first tests want exact sample counts and even times. The
 * later ones damage the stream and ask that sound goes on at the right time.
 */
#include <gmock/gmock.h>

#include <cmath>
#include <random>

#include "pipeline/demux/ts_packet.h"
#include "support/clips.h"
#include "support/decoding.h"
#include "support/stream_builder.h"

namespace ombrix::test {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::Pair;

std::string clip(const std::string& options, const std::string& format = "mpegts") {
    // The left channel rises from 300 to 1900 Hz in two seconds and the right one stays at 1000
    // Hz, so a shift in time or swapped channels would show up as an error.
    return ffmpegOutput(
        "-f lavfi -i 'aevalsrc=0.4*sin(2*PI*(300+400*t)*t)|0.3*sin(2*PI*1000*t):s=48000' -t 2 " +
            options,
        format);
}

double rmsError(const std::vector<float>& samples, const std::vector<float>& reference,
                double gain = 1) {
    double sum = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // at() throws if the reference is shorter, and the mean needs at least one sample, so
        // callers compare the sizes first.
        sum += std::pow(samples[i] - gain * reference.at(i), 2);
    }
    return std::sqrt(sum / samples.size());
}

/// Every write is timed by the samples before it.
void expectEvenTimes(const RecordedSound& sound, int rateHz, double toleranceMs) {
    for (const auto& [frame, timeMs] : sound.stamps) {
        // Times are measured from the first write, so small errors cannot add up unseen: at 48000
        // Hz, frame 24000 must come 500 ms after it.
        ASSERT_NEAR(timeMs, sound.stamps[0].timeMs + frame * 1000.0 / rateHz, toleranceMs) << frame;
    }
}

struct AudioCase {
    const char* name;
    const char* options;
    int rateHz;
    int channels;
    // Scales the reference where the decoder's level differs from FFmpeg's, as for mono AC-3.
    double gain = 1;
};

class AudioDecoding : public testing::TestWithParam<AudioCase> {};

TEST_P(AudioDecoding, GivesFFmpegsSamplesEveryOne) {
    const AudioCase& c = GetParam();
    const std::string path = clip(c.options);
    Playback playback;
    playback.play(path);

    // Recorded mono sound also has two samples a frame, so the reference is doubled to match.
    const auto reference =
        referenceSound(path, c.channels == 1 ? "-af 'pan=stereo|c0=c0|c1=c0'" : "");
    ASSERT_EQ(playback.sound.samples.size(), reference.size());
    EXPECT_LT(rmsError(playback.sound.samples, reference, c.gain), 0.0005);
    EXPECT_THAT(playback.sound.formats, ElementsAre(Pair(c.rateHz, c.channels)));
    expectEvenTimes(playback.sound, c.rateHz, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Clips, AudioDecoding,
    testing::Values(AudioCase{"Layer2", "-c:a mp2", 48000, 2},
                    AudioCase{"Layer2Mono", "-c:a mp2 -ac 1 -ar 24000 -b:a 64k", 24000, 1},
                    AudioCase{"Layer3", "-c:a libmp3lame -ar 44100", 44100, 2},
                    AudioCase{"Ac3", "-c:a ac3", 48000, 2},
                    AudioCase{"Ac3AsPrivateData", "-c:a ac3 -ar 44100 -mpegts_flags system_b",
                              44100, 2},
                    AudioCase{"Ac3Mono", "-c:a ac3 -ac 1", 48000, 1, M_SQRT1_2}),
    [](const auto& info) { return info.param.name; });

TEST(AudioDecoders, FramesKeepTheirTimesAcrossUnitsWithAndWithoutOne) {
    struct Case {
        int type;
        const char* format;
        std::size_t frameBytes;
        int frameMs;
    };
    for (const auto& [type, format, frameBytes, frameMs] :
         {Case{STREAM_MPEG1_AUDIO, "mp2", 576, 24}, Case{STREAM_AC3, "ac3", 768, 32}}) {
        const std::string path = clip("-b:a 192k", format);
        const Bytes elementary = readBytes(path);
        StreamBuilder stream;
        stream.pat({{1, 32}}).pmt({1, 32}, 33, {{type, 34}}).pcr(33, 1000);
        for (std::size_t at = 0, unit = 0; at < elementary.size(); at += 1000, ++unit) {
            // A time belongs to the first frame that starts in its unit, so the division rounds
            // up. Unit 9 of the mp2 clip starts at byte 9000, where the next frame is number 16 at
            // byte 9216, timed 1500 + 16 * 24 = 1884 ms.
            const std::int64_t firstFrame = (at + frameBytes - 1) / frameBytes;
            const std::size_t end = std::min(at + 1000, elementary.size());
            // Only each ninth unit carries a time, and the decoder has to count on from it by
            // itself.
            stream.pes(34, unit % 9 ? std::nullopt : std::optional(1500 + firstFrame * frameMs),
                       Bytes(elementary.begin() + at, elementary.begin() + end));
        }
        Playback playback;
        playback.play(stream.bytes);
        ASSERT_EQ(playback.sound.samples.size(), referenceSound(path).size()) << format;
        EXPECT_EQ(playback.sound.stamps[0].timeMs, 1500);
        expectEvenTimes(playback.sound, 48000, 0.001);
    }
}

TEST(Ac3Decoder, CountsTheChannelsOfEveryLayout) {
    // The low frequency channel counts as 0.1 in the reported number. The sound itself is opened
    // with two channels for every layout but mono.
    const std::pair<std::string, float> layouts[] = {
        {"mono", 1}, {"2.1", 2.1F},     {"3.0", 3},         {"3.0(back)", 3},
        {"4.0", 4},  {"quad(side)", 4}, {"5.1(side)", 5.1F}};
    for (const auto& [layout, channels] : layouts) {
        Playback playback;
        playback.play(clip("-c:a ac3 -af 'aformat=channel_layouts=" + layout + "'"));
        EXPECT_FLOAT_EQ(playback.audioChannels, channels) << layout;
        EXPECT_THAT(playback.sound.formats, ElementsAre(Pair(48000, channels > 1 ? 2 : 1)));
    }
}

TEST(AudioDecoders, ALostPacketCostsItsUnitAndTheRestKeepsItsTime) {
    for (const std::string codec : {"-c:a mp2", "-c:a libmp3lame", "-c:a ac3"}) {
        Playback clean;
        clean.play(clip(codec));
        Bytes stream = readBytes(clip(codec));
        // The fixed seed loses the same packets in every run.
        std::mt19937 random(1);
        for (int hit = 0; hit < 5; ++hit) {
            // The first 20 packets are spared, and whole packets are removed, so the rest stays
            // aligned. The position is computed anew each time because erasing invalidates
            // iterators.
            const auto at = stream.begin() + (20 + random() % 100) * kPacketBytes;
            stream.erase(at, at + kPacketBytes);
        }
        Playback damaged;
        damaged.play(stream);
        // A single format means that the loss did not make the output open again.
        EXPECT_EQ(damaged.sound.formats.size(), 1U) << codec;
        EXPECT_GT(damaged.sound.samples.size(), clean.sound.samples.size() * 3 / 4) << codec;
        EXPECT_NEAR(damaged.sound.stamps.back().timeMs, clean.sound.stamps.back().timeMs, 1);
    }
}

TEST(AudioDecoders, AnOversizedUnitOrNoiseDoesNotEndTheSound) {
    for (const auto& [type, format] : {std::pair{STREAM_MPEG1_AUDIO, "mp2"}, {STREAM_AC3, "ac3"}}) {
        const Bytes elementary = readBytes(clip("-b:a 192k", format));
        std::mt19937 random(2);
        Bytes noise(9000);
        StreamBuilder stream;
        stream.pat({{1, 32}}).pmt({1, 32}, 33, {{type, 34}}).pcr(33, 1000);
        for (int unit = 0; unit < 40; ++unit) {
            // Passed by reference, the generator runs on; a copy would fill every unit with the
            // same noise.
            std::ranges::generate(noise, std::ref(random));
            stream.pes(34, 1100, noise);
        }
        stream.pes(34, 1200, Bytes(70000));
        // 2304 bytes are four mp2 frames or three AC-3 frames, 96 ms either way, so the last write
        // must fall near the end of the span from 2000 to 2096.
        stream.pes(34, 2000, Bytes(elementary.begin(), elementary.begin() + 2304));

        const CapturedLog log;
        Playback playback;
        playback.play(stream.bytes);
        EXPECT_THAT(log.text(), HasSubstr("_audio: PES size 70000 too large ("));
        EXPECT_NEAR(playback.sound.stamps.back().timeMs, 2080, 12) << format;
    }
}

}  // namespace
}  // namespace ombrix::test
