/*
 * Runs the H.264 parameter-set reader over units written bit by bit and over clips encoded on the
 * spot. The helper looks for the set first and hands its position to the parser, which fills in
 * width, height, sample ratio and frame duration as far as the bits last. The expectations keep
 * two outcomes apart: -1 means that the reader left the field alone, 0 that it got there but found
 * no usable number.
 */
#include "pipeline/decode/h264_sps.h"

#include <gmock/gmock.h>

#include <cstdio>

#include "dshow/sps_builder.h"
#include "support/clips.h"
#include "support/process.h"

namespace ombrix::test {
namespace {

using testing::DoubleEq;
using testing::FieldsAre;

/// Width, height, sample ratio and duration; -1 for what the reader leaves alone.
std::tuple<int, int, double, double> parse(const Bytes& unit) {
    SpsInfo info{unit, h264_find_nal(unit, kNalSequenceParameterSet), -1, -1, -1, -1};
    if (info.start > 0) h264_parse_sps(info);
    return {info.width, info.height, info.sar, info.duration};
}

TEST(H264FindNal, FindsOnlyFourByteStartCodesOfTheTypeAtAnyOffset) {
    const std::pair<Bytes, int> cases[] = {
        {{0, 0, 0, 1, 0x67}, 5},
        {{9, 0, 0, 1, 0x67}, -1},
        {{0, 0, 0, 1, 0xE7}, -1},
        {{0, 0, 0, 1, 0x09, 0xF0, 0, 0, 0, 1, 0x27}, 11},
        {{1, 0, 1, 1, 0, 0, 0, 0, 0, 1, 0x67}, 11},
    };
    for (auto [bytes, behind] : cases) {
        bytes.insert(bytes.end(), {0x42, 0x42});
        // Each pass puts one more 0xFF in front, so the expected index grows by one: what is found
        // at 5 in the first pass is at 12 in the last.
        for (int offset = 0; offset < 8; ++offset, bytes.insert(bytes.begin(), 0xFF)) {
            EXPECT_EQ(h264_find_nal(bytes, 7), behind < 0 ? -1 : behind + offset)
                << testing::PrintToString(bytes);
        }
    }
    EXPECT_EQ(h264_find_nal(Bytes{0, 0, 0, 1}, 7), -1);
    EXPECT_EQ(h264_find_nal({}, 7), -1);
}

TEST(H264Sps, AgreesWithFfprobe) {
    for (const std::string options : {
             "-s 352x288 -r 25 -profile:v baseline -vf setsar=12/11",
             "-s 1280x720 -r 30000/1001 -vf setsar=7/5 -x264-params "
             "overscan=show:colorprim=bt709:chromaloc=1",
             // The one kind for which the encoder puts scaling lists into this set.
             "-s 1280x720 -r 50 -pix_fmt yuv422p10le -avcintra-class 100 -vf setsar=1",
             "-s 1920x1080 -r 25 -flags +ildct+ilme -vf setsar=1",
         }) {
        const std::string clip = ffmpegOutput(
            "-f lavfi -i testsrc2 -frames:v 3 -c:v libx264 -preset veryfast " + options, "h264");
        // With ignorecrop ffprobe reports the coded size, which is what the reader gives: 1080
        // lines take 68 rows of macroblocks, so 1088 is expected.
        const std::string probed = shell(
            "ffprobe -v error -of csv=p=0 -flags2 +ignorecrop -show_entries "
            "stream=width,height,sample_aspect_ratio,avg_frame_rate " +
            clip);
        int width, height;
        double sarWidth, sarHeight, frames, seconds;
        ASSERT_EQ(std::sscanf(probed.c_str(), "%d,%d,%lf:%lf,%lf/%lf", &width, &height, &sarWidth,
                              &sarHeight, &frames, &seconds),
                  6)
            << probed;
        EXPECT_THAT(parse(readBytes(clip)), FieldsAre(width, height, DoubleEq(sarWidth / sarHeight),
                                                      DoubleEq(1000 * seconds / frames)))
            << options;
    }
}

TEST(H264Sps, KeepsItsPlaceThroughScalingListsAndAnOrderCycle) {
    SpsBuilder sps(100);
    sps.ue(1).ue(0).ue(0).u(2, 0b01);
    sps.u(1, 1).se(5).se(-13);  // the first list ends early
    sps.u(5, 0).u(1, 1);
    for (int entry = 0; entry < 64; ++entry) sps.se(entry % 2 ? -100 : 101);
    sps.u(1, 0);
    sps.ue(0).ue(1).u(1, 0).se(-3).se(4).ue(2).se(70000).se(-1);
    // A frame lasts two ticks: 2 * 3,000,000 / 150,000,000 s is 40 ms. In milliseconds the product
    // is 6,000,000,000, too large for 32 bits.
    sps.macroblocks(45, 36).vui(4, 3, 3'000'000, 150'000'000);
    EXPECT_THAT(parse(sps.nal()), FieldsAre(720, 576, DoubleEq(4.0 / 3), 40));
}

TEST(H264Sps, GivesZeroForWhatOverflowsOrIsNoNumber) {
    const auto sized = [](std::uint64_t across, std::uint64_t down) {
        return SpsBuilder().plainOrder().macroblocks(across, down);
    };
    // 0x1000002D macroblocks are 0x1000002D0 pixels, which cut to 32 bits would pass for 720.
    EXPECT_THAT(parse(sized(0x1000002D, 1ULL << 32).nal()), FieldsAre(0, 0, 0, 0));
    EXPECT_THAT(parse(sized(2, 3).vui(1, 0, 1, 0).nal()), FieldsAre(32, 48, 0, 0));
    EXPECT_THAT(parse(sized(2, 3).u(2, 0b11).u(8, 14).u(4, 0).nal()), FieldsAre(32, 48, 0, 0));
}

TEST(H264Sps, EndsAtACodeThatDoesNotEnd) {
    SpsBuilder upToWidth = SpsBuilder().plainOrder().ue(1).u(1, 0).ue(44);
    Bytes cutOff = SpsBuilder(upToWidth).u(24, 0).nal();
    // Eleven bytes keep 48 bits of the set, of which 44 are used up to the width, so the code for
    // the height is four zeros without a one.
    cutOff.resize(11);
    EXPECT_THAT(parse(cutOff), FieldsAre(720, -1, -1, -1));
    EXPECT_THAT(parse(upToWidth.ue(1ULL << 40).nal()), FieldsAre(720, -1, -1, -1));
    // The set claims 0xFFFFFFFE offsets in its order cycle but ends right after the count, so the
    // reader has to stop before it reaches a size.
    EXPECT_THAT(parse(SpsBuilder().ue(0).ue(1).u(3, 0b111).ue(0xFFFFFFFE).nal()),
                FieldsAre(-1, -1, -1, -1));
    EXPECT_THAT(parse({0, 0, 0, 1, 0x67}), FieldsAre(-1, -1, -1, -1));
}

}  // namespace
}  // namespace ombrix::test
