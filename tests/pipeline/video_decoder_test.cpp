/*
 * Plays generated clips through the source, the demultiplexer and the decoders, and compares the
 * recorded pictures with those that ffmpeg decodes from the same clip. Playback does the playing
 * and its RecordedPictures keeps the visible samples, format and times of each picture. Decoders
 * may leave out pictures at the start of a stream, so most comparisons count from the end. H.264
 * decoding is exact to the bit, while MPEG video leaves the rounding of the inverse transform
 * open, hence the small mean error allowed for it. Further tests cut, join, patch or damage the
 * stream before it is played.
 */
#include <gmock/gmock.h>

#include <random>

#include "pipeline/core/locked_string.h"
#include "pipeline/decode/mpeg_decoder.h"
#include "pipeline/demux/ts_packet.h"
#include "support/clips.h"
#include "support/decoding.h"
#include "support/stream_builder.h"

namespace ombrix::test {
namespace {

using testing::HasSubstr;
using Shown = RecordedPictures::Shown;

std::string clip(const std::string& options, const std::string& size = "352x288", int frames = 30,
                 const std::string& format = "mpegts") {
    // The source runs at 25 pictures a second, which is where the durations of 40 ms in the tests
    // come from. The options follow the input, so they apply to the output and may change its
    // rate.
    return ffmpegOutput(formatText("-f lavfi -i testsrc2=s=%s:r=25 -frames:v %d %s", size.c_str(),
                                   frames, options.c_str()),
                        format);
}

// Plain concatenation: each transport stream brings its own tables, parameters and times, so the
// player meets the change in the middle of one file.
Bytes joined(const std::vector<std::string>& clips) {
    std::string all;
    for (const std::string& path : clips) all += readText(path);
    return {all.begin(), all.end()};
}

/// An elementary stream in PES packets that end at those offsets and at its end, of which only the
/// first has a time.
Bytes inPesPackets(int streamType, const Bytes& elementary, std::vector<std::size_t> ends) {
    // The end of the stream serves as the last cut. The other cuts must ascend and lie above 0,
    // since a position of 0 is what marks the first packet and gives it the time.
    ends.push_back(elementary.size());
    StreamBuilder stream;
    stream.pat({{1, 32}}).pmt({1, 32}, 33, {{streamType, 34}}).pcr(33, 1000);
    std::size_t at = 0;
    for (const std::size_t end : ends) {
        stream.pes(34, at == 0 ? std::optional(1500) : std::nullopt,
                   Bytes(elementary.begin() + at, elementary.begin() + end));
        at = end;
    }
    return stream.bytes;
}

/// The same in packets of a fixed size.
Bytes inPesPackets(int streamType, const Bytes& elementary, std::size_t packetBytes) {
    std::vector<std::size_t> ends;
    // The end itself is left out, as the other overload adds it: 1402 bytes in packets of 701 give
    // the one cut 701 here, and no empty packet follows.
    for (std::size_t end = packetBytes; end < elementary.size(); end += packetBytes) {
        ends.push_back(end);
    }
    return inPesPackets(streamType, elementary, ends);
}

/// The pictures are the last ones of the reference, each within that mean error.
void expectEndOf(const Bytes& reference, const std::vector<Shown>& shown, double meanError) {
    auto expected = reference.rbegin();
    for (auto picture = shown.rbegin(); picture != shown.rend(); ++picture) {
        // Keeps the inner loop from running past the front of the reference when more was shown
        // than ffmpeg decoded.
        ASSERT_GE(reference.rend() - expected, std::ssize(picture->planes));
        double error = 0;
        for (auto sample = picture->planes.rbegin(); sample != picture->planes.rend(); ++sample) {
            error += std::abs(*sample - *expected++);
        }
        // The message gives the picture's index from the front: for the last of 30 it is 29.
        ASSERT_LE(error / picture->planes.size(), meanError) << shown.rend() - picture - 1;
    }
}

struct VideoCase {
    const char* name;
    const char* options;
    const char* size;
    std::size_t skipped;  // pictures before the first that is shown
    PictureFormat format;
};

class VideoDecoding : public testing::TestWithParam<VideoCase> {};

TEST_P(VideoDecoding, GivesFFmpegsPicturesInOrderWithTheirTimes) {
    const VideoCase& c = GetParam();
    const std::string path = clip(c.options, c.size);
    Playback playback;
    playback.play(path);

    const auto& shown = playback.pictures.shown;
    // With these clips the MPEG decoder leaves out one picture at the start, or three when there
    // are B pictures; H.264 loses none.
    ASSERT_EQ(shown.size(), 30 - c.skipped);
    expectEndOf(referencePictures(path), shown, countOf(c.options, "x264") ? 0 : 0.15);
    for (std::size_t i = 0; i < shown.size(); ++i) {
        EXPECT_EQ(shown[i].format.width, c.format.width);
        EXPECT_EQ(shown[i].format.height, c.format.height);
        EXPECT_NEAR(shown[i].format.aspect, c.format.aspect, 0.001);
        // Only the first picture announces a format, as nothing changes within a clip.
        EXPECT_EQ(shown[i].changed, i == 0);
        EXPECT_DOUBLE_EQ(shown[i].duration, 40);
        EXPECT_EQ(shown[i].pts, shown[0].pts + 40 * i);
    }
}

// The aspects are those of the whole picture: 344 x 200 with square samples gives 1.72. Samples of
// 16:11 at 720 x 576 must give 16:9, which is the shape of 704 columns (704 / 576 * 16 / 11 =
// 1.778); all 720 would give 1.818. 344, 200 and 268 are no multiples of 16, so there the coded
// picture is larger than the visible one.
INSTANTIATE_TEST_SUITE_P(
    Clips, VideoDecoding,
    testing::Values(
        VideoCase{"Mpeg1", "-c:v mpeg1video -q:v 4 -bf 2", "352x288", 3, {352, 288, 352.0 / 288}},
        VideoCase{"Mpeg2",
                  "-c:v mpeg2video -q:v 4 -bf 2 -aspect 16:9",
                  "720x576",
                  3,
                  {720, 576, 16.0 / 9}},
        VideoCase{"Mpeg2SquareSamples", "-c:v mpeg2video -q:v 4", "720x576", 1, {720, 576, 1.25}},
        VideoCase{"Mpeg2IntraOnly",
                  "-c:v mpeg2video -q:v 4 -g 1 -aspect 4:3",
                  "352x288",
                  1,
                  {352, 288, 4.0 / 3}},
        VideoCase{"Mpeg2InterlacedAndPadded",
                  "-c:v mpeg2video -q:v 4 -bf 2 -flags +ildct+ilme",
                  "344x200",
                  3,
                  {344, 200, 1.72}},
        VideoCase{"H264",
                  "-c:v libx264 -bf 3 -refs 6 -vf setsar=16/11",
                  "720x576",
                  0,
                  {720, 576, 16.0 / 9}},
        VideoCase{"H264InterlacedAndCropped",
                  "-c:v libx264 -flags +ildct",
                  "480x268",
                  0,
                  {480, 268, 480.0 / 268}},
        VideoCase{"H264WithoutSampleAspect",
                  "-c:v libx264 -profile:v baseline -vf setsar=0",
                  "352x288",
                  0,
                  {352, 288, 352.0 / 288}}),
    [](const auto& info) { return info.param.name; });

TEST(VideoDecoders, FindThePicturesHoweverThePesPacketsAreCut) {
    // Packets of 701 bytes cut through pictures and headers, while one of 50000 can hold several
    // pictures.
    for (const std::size_t packetBytes : {701, 50000}) {
        const std::string h264 = clip("-c:v libx264 -bf 2", "352x288", 30, "h264");
        Playback playback;
        playback.play(inPesPackets(STREAM_H264, readBytes(h264), packetBytes));
        EXPECT_TRUE(playback.pictures.allPlanes() == referencePictures(h264)) << packetBytes;
        EXPECT_EQ(playback.pictures.shown.at(0).pts, 1500U);
        // Only the first packet has a time, and the decoder must pass on that the next picture has
        // none instead of making one up.
        EXPECT_EQ(playback.pictures.shown.at(1).pts, kNoTime);

        const std::string mpeg = clip("-q:v 4 -bf 2", "352x288", 30, "mpeg2video");
        Playback second;
        second.play(inPesPackets(STREAM_MPEG2_VIDEO, readBytes(mpeg), packetBytes));
        EXPECT_EQ(second.pictures.shown.size(), 27U);
        expectEndOf(referencePictures(mpeg), second.pictures.shown, 0.15);
    }
}

TEST(VideoDecoders, EachPictureKeepsItsOwnFormatAcrossAChange) {
    for (const std::string codec : {"-c:v mpeg2video -bf 2", "-c:v libx264 -bf 3"}) {
        Playback playback;
        playback.play(joined({clip(codec + " -aspect 4:3"), clip(codec + " -aspect 16:9"),
                              clip(codec + " -aspect 16:9", "640x368")}));
        const auto& shown = playback.pictures.shown;
        // Three clips of 30 pictures make 90, of which up to three may be missing at the start.
        ASSERT_GE(shown.size(), 87U) << codec;
        // Counted from the end, the place of each change is known whatever was lost at the front:
        // the last 30 pictures are 640 wide, the last 60 are 16:9 and the rest are 4:3.
        for (std::size_t back = 1; back <= shown.size(); ++back) {
            const Shown& picture = shown[shown.size() - back];
            EXPECT_EQ(picture.format.width, back <= 30 ? 640 : 352) << codec << back;
            EXPECT_NEAR(picture.format.aspect, back <= 60 ? 16.0 / 9 : 4.0 / 3, 0.01) << back;
            EXPECT_EQ(picture.changed, back == 30 || back == 60 || back == shown.size()) << back;
        }
    }
}

TEST(VideoDecoders, EachPictureKeepsItsOwnDurationAcrossAChangeOfRate) {
    for (const std::string codec : {"-c:v mpeg2video -bf 2", "-c:v libx264 -bf 3"}) {
        Playback playback;
        playback.play(joined({clip(codec), clip(codec + " -r 50")}));
        const auto& shown = playback.pictures.shown;
        ASSERT_GE(shown.size(), 57U) << codec;
        for (std::size_t back = 1; back <= shown.size(); ++back) {
            // The second clip also has 30 pictures, since the frame limit counts what is written,
            // but at 50 a second each lasts 20 ms.
            EXPECT_DOUBLE_EQ(shown[shown.size() - back].duration, back <= 30 ? 20 : 40)
                << codec << back;
        }
    }
}

TEST(VideoDecoders, ReportTheBitRateThatTheStreamStates) {
    const std::pair<std::string, int> cases[] = {
        {"-c:v mpeg2video -b:v 2M -maxrate 2M -bufsize 1M", 2000000},
        {"-c:v libx264 -b:v 2M", -1},  // no timing model in its parameters, so no rate
    };
    for (const auto& [codec, bitsPerSecond] : cases) {
        Playback playback;
        playback.play(clip(codec));
        EXPECT_EQ(playback.videoBitRate, bitsPerSecond) << codec;
    }
}

/// The elementary stream with the bit_rate_value of each sequence header set to `code` (ISO/IEC
/// 13818-2, 6.2.2.1: 18 bits after the start code, the size, the aspect and the frame rate).
Bytes withBitRateCode(Bytes elementary, std::uint32_t code) {
    constexpr std::uint8_t kSequenceHeader[] = {0, 0, 1, 0xB3};
    // Each search starts one byte after the last find, or it would find the same header again for
    // ever.
    for (auto at = elementary.begin();
         (at = std::search(at, elementary.end(), std::begin(kSequenceHeader),
                           std::end(kSequenceHeader))) != elementary.end();
         ++at) {
        // The code reaches into the eleventh byte of the header, so one cut off before that is
        // left alone.
        if (elementary.end() - at < 11) break;
        // Start code, size, aspect and frame rate fill bytes 0 to 7. The code takes bytes 8 and 9
        // and the top two bits of byte 10, whose other six bits stay. 5000 becomes 4, 226 and 0: 4
        // * 1024 + 226 * 4 = 5000.
        at[8] = static_cast<std::uint8_t>(code >> 10);
        at[9] = static_cast<std::uint8_t>(code >> 2);
        at[10] = static_cast<std::uint8_t>((at[10] & 0x3F) | (code & 3) << 6);
    }
    return elementary;
}

TEST(MpegDecoder, ReportsNoBitRateForTheCodeOfAnUnknownRate) {
    // The code counts units of 400 bit/s, so 5000 means 2000000. The clips are encoded at 1M, so
    // that result can only come from the patched header. All 18 bits set mean no rate, yet one
    // less is still an ordinary value.
    const struct Case {
        const char* codec;
        int streamType;
        std::uint32_t code;
        int bitsPerSecond;
    } cases[] = {
        {"mpeg2video", STREAM_MPEG2_VIDEO, 0x3FFFF, -1},
        {"mpeg2video", STREAM_MPEG2_VIDEO, 0x3FFFE, 0x3FFFE * 400},
        {"mpeg2video", STREAM_MPEG2_VIDEO, 5000, 2000000},
        {"mpeg1video", STREAM_MPEG1_VIDEO, 0x3FFFF, 0},  // variable, as the library tells it
        {"mpeg1video", STREAM_MPEG1_VIDEO, 5000, 2000000},
    };
    for (const Case& c : cases) {
        const Bytes elementary =
            readBytes(clip(formatText("-c:v %s -b:v 1M -maxrate 1M -bufsize 1M", c.codec),
                           "352x288", 10, c.codec));
        Playback playback;
        playback.play(inPesPackets(c.streamType, withBitRateCode(elementary, c.code), 4000));
        EXPECT_EQ(playback.videoBitRate, c.bitsPerSecond) << c.codec << " " << c.code;
    }
}

TEST(MpegDecoder, ReadsTheAspectOfASequenceHeaderThatTwoPesPacketsShare) {
    const Bytes wide = readBytes(clip("-bf 2 -aspect 16:9", "720x576", 30, "mpeg2video"));
    const Bytes narrow = readBytes(clip("-bf 2 -aspect 4:3", "720x576", 30, "mpeg2video"));
    // Here the cut header comes when the decoder already runs with 4:3, so an aspect kept from the
    // first sequence would show.
    Bytes both = narrow;
    both.insert(both.end(), wide.begin(), wide.end());
    struct Case {
        const Bytes& elementary;
        // The size takes bytes 4 to 6 of the header, and the aspect shares byte 7 with the frame
        // rate: a cut at 7 puts that byte first in the next packet, a cut at 8 leaves it last in
        // the old one.
        std::size_t cut;  // between two PES packets
    };
    // Its start code and then the size, the aspect or the rate.
    for (const Case c :
         {Case{wide, 4}, {wide, 6}, {wide, 7}, {wide, 8}, {both, narrow.size() + 6}}) {
        Playback playback;
        playback.play(inPesPackets(STREAM_MPEG2_VIDEO, c.elementary, {c.cut, c.cut + 4000}));
        const auto& shown = playback.pictures.shown;
        ASSERT_GE(shown.size(), 27U) << c.cut;
        for (std::size_t back = 1; back <= shown.size(); ++back) {
            const Shown& picture = shown[shown.size() - back];
            // The wide stream alone has no more than 30 pictures, so 4:3 is expected only from the
            // joined one.
            EXPECT_NEAR(picture.format.aspect, back <= 30 ? 16.0 / 9 : 4.0 / 3, 1e-9)
                << c.cut << " " << back;
            EXPECT_EQ(picture.changed, back == shown.size() || back == 30) << c.cut << " " << back;
        }
    }
}

TEST(MpegDecoder, KnowsEachMpeg1AspectCode) {
    // How much higher than wide a sample is, by aspect_ratio_information.
    constexpr double kSampleHeights[] = {1.0,    0.6735, 0.7031, 0.7615, 0.8055, 0.8437, 0.8935,
                                         0.9157, 0.9815, 1.0255, 1.0695, 1.0950, 1.1575, 1.2015};
    for (int code = 1; code <= 14; ++code) {
        // setsar takes width over height, so 0.6735 becomes 10000/6735. Rounding is needed because
        // a product such as 0.7031 * 10000 may fall just below the whole number.
        const int height = static_cast<int>(std::lround(kSampleHeights[code - 1] * 10000));
        Playback playback;
        playback.play(
            clip(formatText("-c:v mpeg1video -g 1 -vf setsar=10000/%d", height), "352x288", 3));
        ASSERT_FALSE(playback.pictures.shown.empty()) << code;
        // The encoder has to choose the code from the sample aspect, so the picture must have the
        // aspect that mpegDisplayAspect gives for this code.
        EXPECT_DOUBLE_EQ(playback.pictures.shown[0].format.aspect,
                         mpegDisplayAspect(false, code, 352, 288))
            << code;
    }
}

TEST(MpegDecoder, LosesNoPoolPicturesOverManySequences) {
    Bytes elementary;
    for (int sequence = 0; sequence < 60; ++sequence) {
        // Sizes run large, small, small and so on, so a sequence follows both one of its own size
        // and one of another.
        const Bytes one =
            readBytes(clip("-bf 2", sequence % 3 ? "64x48" : "96x64", 4, "mpeg2video"));
        elementary.insert(elementary.end(), one.begin(), one.end());
        // Adds a sequence_end_code after every second sequence.
        if (sequence % 2) elementary.insert(elementary.end(), {0, 0, 1, 0xB7});
    }
    Playback playback;
    // With so few blocks, even one lost now and then would empty the pool long before the 60
    // sequences are over and show up as a refusal.
    playback.pictures.poolSize = 4;
    playback.play(inPesPackets(STREAM_MPEG2_VIDEO, elementary, 4000));
    EXPECT_EQ(playback.pictures.refusals, 0);
    // Only the very start may cost three pictures: 240 - 3 = 237. Later sequences must come out
    // whole.
    EXPECT_EQ(playback.pictures.shown.size(), 60U * 4 - 3);
}

TEST(MpegDecoder, AspectCodes) {
    EXPECT_DOUBLE_EQ(mpegDisplayAspect(true, 4, 720, 576), 2.21);
    EXPECT_DOUBLE_EQ(mpegDisplayAspect(true, 6, 720, 576), 4.0 / 3);
    // For these two codes the exact ratio is expected, not the one from the rounded sample
    // heights: 352 / 240 / 0.8437 would be 1.738, and 352 / 240 / 1.0950 would be 1.339.
    EXPECT_DOUBLE_EQ(mpegDisplayAspect(false, 6, 352, 240), 16.0 / 9);
    EXPECT_DOUBLE_EQ(mpegDisplayAspect(false, 12, 352, 240), 4.0 / 3);
    // The standard gives samples 0.6735 times as high as wide for this one.
    EXPECT_NEAR(mpegDisplayAspect(false, 2, 352, 288), 352 / 0.6735 / 288, 0.001);
}

TEST(VideoDecoders, RefuseOtherSampleFormatsAndGoOnAfterThem) {
    const std::tuple<std::string, std::string, const char*> cases[] = {
        {"-c:v mpeg2video", "yuv422p", "mpeg_decoder: Mpeg 4:2:2 not supported!\n"},
        {"-c:v libx264", "yuv422p", "libav_decoder: Pixel format yuv422p not supported!\n"},
        {"-c:v libx264", "yuv420p10le",
         "libav_decoder: Pixel format yuv420p10le not supported!\n"}};
    for (const auto& [codec, samples, message] : cases) {
        const CapturedLog log;
        Playback playback;
        playback.play(joined({clip(codec + " -pix_fmt " + samples), clip(codec)}));
        // Once for the whole clip, not once for each of its pictures.
        EXPECT_EQ(countOf(log.text(), message), 1);
        // Only pictures of the second clip may be shown, and at most its first may be missing.
        EXPECT_THAT(playback.pictures.shown.size(), testing::AnyOf(29U, 30U));
        expectEndOf(referencePictures(clip(codec)), playback.pictures.shown, 0.15);
    }
}

TEST(H264Decoder, JoinsInMidGopWithoutEmptyingThePool) {
    // Key pictures come 100 apart, and scene changes add none, so the last 30 of the 130 pictures
    // depend on nothing that is cut out below.
    const std::string path = clip("-c:v libx264 -g 100 -sc_threshold 0", "176x144", 130);
    Bytes stream = readBytes(path);
    // The tables and the parameter sets stay; the picture that everything refers to goes.
    stream.erase(stream.begin() + 4 * kPacketBytes, stream.begin() + 60 * kPacketBytes);
    Playback playback;
    playback.play(stream);
    // Pictures that cannot be decoded properly must still give back their blocks, or the pool
    // would run dry before the next key picture.
    EXPECT_EQ(playback.pictures.refusals, 0);
    auto& shown = playback.pictures.shown;
    ASSERT_GE(shown.size(), 30U);
    expectEndOf(referencePictures(path), {shown.end() - 30, shown.end()}, 0);
}

TEST(H264Decoder, DecodesIntoASpareBlockWhenThePoolIsEmpty) {
    const std::string path = clip("-c:v libx264 -bf 0");
    Playback playback;
    playback.pictures.refuseEvery = 5;
    playback.play(path);
    // One refusal in five over 30 pictures makes about six, yet the next check finds each picture
    // present and unaltered.
    EXPECT_GT(playback.pictures.refusals, 4);
    EXPECT_TRUE(playback.pictures.allPlanes() == referencePictures(path));
}

TEST(VideoDecoders, DamageCostsOnlyThePicturesUpToTheNextCleanGop) {
    for (const std::string codec : {"-c:v mpeg2video -bf 2", "-c:v libx264 -g 12"}) {
        const std::string path = clip(codec, "176x144", 60);
        const Bytes reference = referencePictures(path);
        // A fixed seed makes a failing round repeatable.
        std::mt19937 random(1);
        for (int round = 0; round < 25; ++round) {
            Bytes stream = readBytes(path);
            for (int hit = 0; hit < 150; ++hit) {
                // The hits stay within about the first half of the stream, so the last 10 of the
                // 60 pictures must come out clean. The first three packets are spared.
                const std::size_t packet = 3 + random() % (stream.size() / kPacketBytes / 2);
                // Mostly the start of a packet, where the headers are.
                stream[packet * kPacketBytes + 4 + random() % (hit % 2 ? 60 : 184)] = random();
            }
            Playback playback;
            playback.play(stream);
            const auto& shown = playback.pictures.shown;
            ASSERT_GE(shown.size(), 10U) << codec << round;
            expectEndOf(reference, {shown.end() - 10, shown.end()}, 0.15);
        }
    }
}

}  // namespace
}  // namespace ombrix::test
