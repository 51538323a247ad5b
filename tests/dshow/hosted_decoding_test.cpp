/*
 * Plays generated clips through the host with the test codec in place and compares the pictures
 * with FFmpeg's own decode. The codec is found by its file name in the working directory, so the
 * fixture moves into a temporary one and links the module there. A fault is chosen through an
 * environment variable, which the codec reads while it runs, so it has to be set before the step
 * it should hit and can change between steps. Outcomes are read from the recorded pictures, the
 * sound and the log.
 */
#include <SDL.h>
#include <gmock/gmock.h>

#include "dshow/sps_builder.h"
#include "pipeline/decode/libds_decoder.h"
#include "pipeline/dshow/video_decoder.h"
#include "support/clips.h"
#include "support/decoding.h"
#include "support/stream_builder.h"

namespace ombrix::test {
namespace {

using testing::HasSubstr;
using testing::Not;

// Clips without a frame limit run for 0.48 s at 25 pictures a second, which makes 12.
constexpr std::size_t kFrames = 12;

std::string clip(const std::string& size, const std::string& options = "-bf 0",
                 const std::string& format = "mpegts") {
    return ffmpegOutput("-f lavfi -i testsrc2=r=25:s=" + size +
                            " -f lavfi -i sine=r=48000 -ac 2 -t 0.48 "
                            "-c:v libx264 -preset veryfast " +
                            options,
                        format);
}

Bytes joined(Bytes first, const Bytes& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

Bytes twoSizes() {
    return joined(readBytes(clip("352x288")), readBytes(clip("176x144")));
}

/// One unit a picture, each with its time.
Bytes inTransportStream(const std::vector<Bytes>& units) {
    StreamBuilder stream;
    stream.pat({{1, 32}}).pmt({1, 32}, 33, {{0x1B, 34}}).pcr(33, 1000);
    // The increment comes before the use, so the units are due at 1540, 1580 and so on.
    int ptsMs = 1500;
    for (const Bytes& unit : units) stream.pes(34, ptsMs += 40, unit);
    return stream.bytes;
}

/// A picture that begins with its parameter set.
Bytes keyPicture(const std::string& options) {
    return readBytes(clip("176x144", "-bf 0 -frames:v 1 " + options, "h264"));
}

/// Plays in a working directory that holds the test codec.
class HostedDecoding : public testing::Test {
protected:
    HostedDecoding() {
        std::filesystem::current_path(directory.path());
        std::filesystem::create_symlink(OMBRIX_TEST_CODEC, kH264CodecFile);
    }

    ~HostedDecoding() override {
        // The members are destroyed after this body, so the process has left the temporary
        // directory by the time its object goes.
        std::filesystem::current_path(before);
        unsetenv("TEST_CODEC_FAULT");
    }

    static void misbehave(const char* fault) { setenv("TEST_CODEC_FAULT", fault, true); }

    /// The pictures from `first` on are the first `count` of FFmpeg's decode, 40 ms apart.
    void expectPicturesOf(const std::string& path, std::size_t first, std::size_t count) const {
        ASSERT_GE(shown.size(), first + count);
        const Bytes reference = referencePictures(path);
        const std::vector<StreamTime> due = playback.pictures.dueTimes();
        for (std::size_t i = 0; i < count; ++i) {
            const auto& picture = shown[first + i];
            Bytes i420 = picture.planes;
            // Luma takes four sixths of a picture and each chroma plane one. The codec delivers V
            // before U and the reference has U first, so the last two sixths change places: at
            // 176x144 these are 6336 bytes each.
            const std::size_t chroma = i420.size() / 6;
            std::rotate(i420.end() - 2 * chroma, i420.end() - chroma, i420.end());
            ASSERT_EQ(reference.size(), kFrames * i420.size());
            EXPECT_TRUE(std::equal(i420.begin(), i420.end(), &reference[i * i420.size()])) << i;
            EXPECT_EQ(due[first + i], due[first] + 40 * i);
            EXPECT_EQ(picture.changed, i == 0);
        }
    }

    const std::filesystem::path before = std::filesystem::current_path();
    const TempDir directory;
    const CapturedLog log;
    Playback playback;
    const std::vector<RecordedPictures::Shown>& shown = playback.pictures.shown;
};

TEST_F(HostedDecoding, GivesFFmpegsPicturesThroughAChangeOfSize) {
    const std::string wide = clip("720x576", "-bf 0 -vf setsar=16/11");
    const std::string reordered = clip("352x288", "-bf 2 -b-pyramid none -flags +ildct+ilme");
    playback.pictures.poolSize = 1;
    playback.play(joined(readBytes(wide), readBytes(reordered)));

    EXPECT_EQ(playback.fourcc, SDL_YV12_OVERLAY);
    // Each clip has 12 pictures, but with B-frames the codec holds the last one back and stopping
    // discards it, which leaves 23.
    ASSERT_EQ(shown.size(), 2 * kFrames - 1);  // one stays in the codec
    expectPicturesOf(wide, 0, kFrames);
    expectPicturesOf(reordered, kFrames, kFrames - 1);
    // Sixteen columns fewer than the width count here: 704 * 16/11 / 576 is 16/9.
    EXPECT_DOUBLE_EQ(shown.front().format.aspect, 16.0 / 9);
    EXPECT_DOUBLE_EQ(shown.back().format.aspect, 352.0 / 288);
    EXPECT_EQ(playback.videoBitRate, -1);
    EXPECT_EQ(countOf(log.text(), "New picture size"), 2);
    EXPECT_THAT(log.text(), HasSubstr("libds_decoder: New picture size: 720x576, time: 40.00\n"));
    EXPECT_THAT(log.text(), HasSubstr("libdshow: Destroyed filter\n"));
}

TEST_F(HostedDecoding, PutsUpWithWhatACodecMayDo) {
    playback.play(clip("352x288"));
    const StreamTime firstPts = shown.at(0).pts;
    // With the first quirk the codec refuses formats that do not state 12 bits a pixel. With the
    // second it delivers each picture again with a time 7 later, which must not show up as a
    // further picture.
    for (const char* quirk : {"only 12 bits", "delivers twice"}) {
        SCOPED_TRACE(quirk);
        misbehave(quirk);
        playback.pictures.shown.clear();
        playback.play(clip("352x288"));
        expectPicturesOf(clip("352x288"), 0, kFrames);
        EXPECT_EQ(shown.at(0).pts, firstPts);
    }
}

TEST_F(HostedDecoding, IgnoresWhatAHostileParameterSetSays) {
    const auto set = [](std::uint64_t across, std::uint64_t down) {
        return SpsBuilder().plainOrder().macroblocks(across, down);
    };
    const Bytes first = keyPicture("-r 50 -vf setsar=7/5");
    const Bytes later = keyPicture("-r 50 -vf setsar=0");
    Bytes cutOff = set(20, 200).nal();
    // Six payload bytes hold the width of 320 and then zeros, so this set never gives a height.
    cutOff.resize(11);
    // Each handmade set stands before the picture's own. The reader goes by the first, while the
    // codec decodes by the one nearest to the picture, so a false size or ratio reaches the host
    // alone.
    playback.play(inTransportStream({
        first,
        joined(set(11, 9).vui(1, 0, 1, 0).nal(), later),
        joined(set(11, 9).vui(0, 1, 0xFFFFFFFF, 1).nal(), later),
        joined(set(0x10000001, 1).vui(1, 1, 1, 1).nal(), later),
        joined(set(4000, 4000).nal(), later),
        cutOff,
        joined(set(1, 1).nal(), later),  // the codec then decodes a larger one than it was told
        later,
    }));

    // Of the eight units the cut-off one has no picture, and the codec drops the one that it
    // decodes at 176x144 for a connection of 16x16.
    ASSERT_EQ(shown.size(), 6U);
    for (const auto& picture : shown) {
        // The ratio of 7:5 comes from the first unit and outlives the later sets; again 16 columns
        // do not count.
        EXPECT_EQ(picture.format, (PictureFormat{176, 144, 160 * 1.4 / 144}));
        EXPECT_EQ(picture.duration, 20);
    }
    // These are 176x144, 16x16 and 176x144 again; the size that overflows and the one of
    // 64000x64000 are not taken up.
    EXPECT_EQ(countOf(log.text(), "New picture size"), 3);
}

TEST_F(HostedDecoding, DecodesOnlyWithAConnectionAndAnImageThatFitsIt) {
    const com::GUID classId{
        0x09571A4B, 0xF1FE, 0x4C60, {0x97, 0x60, 0xDE, 0x6D, 0x31, 0x0C, 0x7C, 0x31}};
    const com::DWORD yv12 = com::makeFourcc("YV12");
    const com::BITMAPINFOHEADER input{40, 1920, 1088, 0, 0, com::makeFourcc("AVC1")};
    const com::BITMAPINFOHEADER size{40, 176, 144}, smaller{40, 16, 16};
    const Bytes unit = keyPicture("");
    constexpr int kBytes = 176 * 144 * 3 / 2;

    const auto decoder = dshow::DS_VideoDecoder::Create(kH264CodecFile, classId, input);
    ASSERT_TRUE(decoder);
    const auto decodeInto = [&](std::size_t bytes) {
        Bytes image(bytes);
        dshow::DS_DecodeRequest request{unit, image};
        return decoder->DecodeInternal(true, request);
    };
    // The image would be large enough, but no output format has been set and the codec is not
    // running.
    EXPECT_EQ(decodeInto(1920 * 1088 * 3), -1);
    ASSERT_TRUE(decoder->SetOutputFormat(12, yv12, &size));
    decoder->Start();
    EXPECT_EQ(decodeInto(kBytes), kBytes);

    // From here the codec refuses 176x144 as well, so that size could not be connected anew. That
    // decoding goes on shows that a refused format leaves the old connection in place.
    misbehave("no small pictures");
    EXPECT_FALSE(decoder->SetOutputFormat(12, yv12, &smaller));
    EXPECT_FALSE(decoder->SetOutputFormat(16, com::makeFourcc("YUY2"), &size));
    EXPECT_EQ(decodeInto(kBytes - 1), -1);
    EXPECT_EQ(decodeInto(kBytes), kBytes);

    // Creation made connection 1 and the first format connection 2. The refused formats did not
    // get as far as the count, so this is 3, and when it fails there is no old connection to fall
    // back on.
    misbehave("output connection 3");
    EXPECT_FALSE(decoder->SetOutputFormat(12, yv12, &size));
    decoder->Start();
    EXPECT_EQ(decodeInto(kBytes), -1);
}

TEST_F(HostedDecoding, OnlyTheFilesPresenceChoosesTheDecoder) {
    // The name is a link to the test codec, and writing through it would overwrite that module.
    std::filesystem::remove(kH264CodecFile);
    writeFile(kH264CodecFile, "MZ");
    playback.play(clip("176x144"));
    EXPECT_THAT(log.text(), HasSubstr("libdshow: Warning: DS_Filter() could not open DirectShow "
                                      "DLL.  (DLL=CoreAVCDecoder.ax, r=0x0)\n"));

    std::filesystem::remove(kH264CodecFile);
    std::filesystem::create_symlink(OMBRIX_TELLTALE_MODULE, kH264CodecFile);
    playback.play(clip("176x144"));
    EXPECT_THAT(log.text(), HasSubstr("DS_Filter() illegal or corrupt DirectShow DLL."));
    EXPECT_EQ(countOf(log.text(), "libdshow: Failed to create DirectShow filter\n"), 2);
    EXPECT_THAT(log.text(), Not(HasSubstr("mpeg_demux: Cannot open")));
    EXPECT_TRUE(shown.empty());

    std::filesystem::remove(kH264CodecFile);
    playback.play(clip("176x144"));
    EXPECT_THAT(log.text(), HasSubstr("mpeg_demux: Cannot open DirectShow codec!\n"));
    EXPECT_EQ(playback.fourcc, SDL_IYUV_OVERLAY);
    EXPECT_EQ(shown.size(), kFrames);
}

TEST_F(HostedDecoding, ACodecReplacedBetweenChannelsIsTheOneThatRuns) {
    const auto replaceCodecWith = [](const char* module) {
        // A link cannot be made under a name that exists, so it gets another name first and the
        // rename then puts it in place of the old one in one step.
        std::filesystem::create_symlink(module, "replacement");
        std::filesystem::rename("replacement", kH264CodecFile);
    };
    playback.play(clip("176x144"));
    ASSERT_EQ(shown.size(), kFrames);

    replaceCodecWith(OMBRIX_TELLTALE_MODULE);
    playback.play(clip("176x144"));
    EXPECT_THAT(log.text(), HasSubstr("DS_Filter() illegal or corrupt DirectShow DLL."));
    EXPECT_EQ(shown.size(), kFrames);

    replaceCodecWith(OMBRIX_TEST_CODEC);
    playback.play(clip("176x144"));
    EXPECT_EQ(countOf(log.text(), "libdshow: Successfully opened CoreAVCDecoder.ax\n"), 2);
    EXPECT_EQ(shown.size(), 2 * kFrames);
}

struct FaultCase {
    const char* fault;
    const char* message;
    // How many are shown before the fault strikes: 12 where it waits for the second size, since
    // 352 columns pass the codec's limit of 320 and 176 do not.
    std::size_t pictures = 0;
    bool ends = true;
};

class CodecFault : public HostedDecoding, public testing::WithParamInterface<FaultCase> {};

TEST_P(CodecFault, GivesItsMessageAndLeavesTheSound) {
    const auto& [fault, message, pictures, ends] = GetParam();
    misbehave(fault);
    playback.play(twoSizes());
    EXPECT_THAT(log.text(), HasSubstr(message));
    EXPECT_EQ(countOf(log.text(), "libds_decoder: Cannot open DirectShow codec!\n"), ends);
    EXPECT_EQ(shown.size(), pictures);
    // Two clips of 0.48 s make 46080 stereo samples, above the limit of 43200.
    EXPECT_GT(playback.sound.samples.size() / 2, 0.9 * 48000);
}

// The pins are connected at creation, for YV12, and then for each size.
constexpr FaultCase kFaults[] = {
    {"no class object", "no such class object.  (DLL=CoreAVCDecoder.ax, r=0x80004005)\n"},
    {"no instance", "class factory failure.  (DLL=CoreAVCDecoder.ax, r=0x8007000e)\n"},
    {"no filter", "object does not provide IBaseFilter interface."},
    {"no enumerator", "could not enumerate pins."},
    {"no pins", "could not find input pin."},
    {"no output pin", "could not find output pin."},
    {"no memory input", "could not get IMemInputPin interface."},
    {"no AVC1", "source format is not accepted.  (DLL=CoreAVCDecoder.ax, r=0x1)\n"},
    {"input connection 1", "could not connect to input pin."},
    {"no allocator", "error getting IMemAllocator interface."},
    {"output connection 1", "could not connect to output pin."},
    {"no YV12", "libds_decoder: No YV12 output connection for 1920x1088!\n"},
    {"no small pictures", "libds_decoder: No YV12 output connection for 176x144!\n", kFrames},
    {"input connection 2", "libdshow: Error reconnecting input pin 0x80004005\n"},
    {"output connection 4", "libdshow: Error reconnecting output pin 0x80004005\n", kFrames},
    {"own allocator", "libds_decoder: The codec does not write into the picture buffer!\n"},
    {"luma only", "libds_decoder: The codec does not write into the picture buffer!\n"},
    {"asks for more", "libds_decoder: The codec does not write into the picture buffer!\n"},
    {"receive fails", "DecodeInternal() error putting data into input pin 80004005\n", 0, false},
};

INSTANTIATE_TEST_SUITE_P(Faults, CodecFault, testing::ValuesIn(kFaults), [](const auto& info) {
    std::string name = info.param.fault;
    std::ranges::replace(name, ' ', '_');
    return name;
});

}  // namespace
}  // namespace ombrix::test
