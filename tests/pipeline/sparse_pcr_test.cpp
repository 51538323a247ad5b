#include <gmock/gmock.h>

#include <mutex>

#include "pipeline/decode/decoder.h"
#include "pipeline/source/file_source.h"
#include "pipeline/source/udp_source.h"
#include "support/clips.h"
#include "support/decoding.h"
#include "support/network.h"
#include "support/waiting.h"

namespace ombrix::test {
namespace {

using testing::AllOf;
using testing::Each;
using testing::Gt;
using testing::Lt;

/// Notes, as each picture leaves its decoder, how long before its time that is.
class TimedPictures : public RecordedPictures {
public:
    explicit TimedPictures(Timer& clock) : clock(clock) {}

    void queuePicture(const Picture& picture) override {
        const std::lock_guard lock(mutex);
        times.push_back(picture.pts);
        aheadMs.push_back(msAfter(picture.pts, clock.now()));
    }

    std::size_t count() {
        const std::lock_guard lock(mutex);
        return times.size();
    }

    Timer& clock;
    std::mutex mutex;
    std::vector<StreamTime> times;
    std::vector<int> aheadMs;
};

/// The real source, demultiplexer and decoders on the real clock, with the pictures noted.
struct Pipeline : StreamObserver {
    Timer clock{700};
    event_queue events;
    TimedPictures pictures{clock};
    RecordedSound sound;
    const PipelineContext context{clock, events, *this};

    /// Starts the decoders that the source announces, until `done` holds.
    bool runUntil(auto done) {
        return eventually(
            [&] {
                events.pop_decoder([&](const DecoderEvent& event) {
                    if (event.decoder) event.decoder->bindAndStart({&pictures, &sound});
                });
                return done();
            },
            std::chrono::minutes(1));
    }
};

// Recordings space their PCRs up to 2.4 s apart, far more than a multiplexer should.
TEST(SparsePcrs, EveryPictureLeavesItsDecoderBeforeItsTimeFromAFileAndByMulticast) {
    // Past the last PCR. A live stream's last pictures stay in its decoder, which waits for more.
    constexpr std::size_t kJudgedPictures = 180;
    constexpr int kPictureMs = 40, kMaxAheadMs = 5000;
    const std::string clip = ffmpegOutput(
        "-f lavfi -i testsrc2=s=720x576:r=25 -f lavfi -i sine=f=440:r=48000 -frames:v 200 "
        "-c:v mpeg2video -q:v 4 -g 250 -bf 2 -flags +ilme+ildct -c:a mp2 -pcr_period 2500");
    for (const bool byMulticast : {false, true}) {
        Pipeline pipeline;
        const auto judged = [&] { return pipeline.pictures.count() >= kJudgedPictures; };
        if (byMulticast) {
            udpSource source(pipeline.context, "", "");
            ASSERT_TRUE(source.open("239.1.1.3:1234"));
            const Sender sender("239.1.1.3:1234", toDatagrams(readBytes(clip)));
            ASSERT_TRUE(pipeline.runUntil([&] { return judged() || sender.done(); }));
        } else {
            fileSource source(pipeline.context);
            ASSERT_TRUE(source.open(clip));
            ASSERT_TRUE(pipeline.runUntil([&] { return !source.is_running(); }));
        }
        ASSERT_TRUE(eventually(judged)) << byMulticast;
        const std::lock_guard lock(pipeline.pictures.mutex);
        const std::vector<StreamTime>& times = pipeline.pictures.times;
        for (std::size_t i = 1; i < kJudgedPictures; ++i) {
            ASSERT_EQ(msAfter(times[i], times[i - 1]), kPictureMs) << byMulticast << " " << i;
        }
        // A reader waits at the PCRs alone, so it may get a PCR interval ahead, and more than one
        // delay. Far more, and the renderer would take the picture for a damaged one.
        EXPECT_THAT(pipeline.pictures.aheadMs, Each(AllOf(Gt(0), Lt(kMaxAheadMs)))) << byMulticast;
    }
}

}  // namespace
}  // namespace ombrix::test
