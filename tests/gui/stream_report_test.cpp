/*
 * Checks the texts that StreamReport makes from program tables and decoder figures, and when it
 * tells its reader of a change. The fixture supplies a table of two audio streams and one teletext
 * stream, with the first audio playing, and counts the callbacks. Reading matters to the order of
 * calls, since it is what allows the next callback.
 */
#include "gui/stream_report.h"

#include <gmock/gmock.h>

namespace ombrix {
namespace {

using testing::ElementsAre;
using testing::Field;
using testing::IsEmpty;

// Makes one matcher for each mark, so the number of rows is checked along with their order.
auto active(auto... marks) {
    return ElementsAre(Field(&StreamTexts::Row::active, marks)...);
}

class Report : public testing::Test {
protected:
    int changes = 0;
    StreamReport report{[this] { ++changes; }};
    stream_table radio{.streams = {{{0x1a, STREAM_MPEG1_AUDIO, "MPEG1 Audio"},
                                    {0x1b, STREAM_TELETEXT, "Teletext"},
                                    {0x1c, STREAM_AC3, "AC3"}}},
                       .count = 3,
                       .audio_pid = 0x1a};
};

TEST_F(Report, ListsTheStreamsOnceEveryProgramIsKnownAndFollowsTheAudio) {
    // Only one of two programs is known here, so no rows may appear yet.
    report.UpdatePrograms(&radio, 2, 1);
    EXPECT_THAT(report.read().rows, IsEmpty());
    report.UpdatePrograms(&radio, 2, 2);
    // The bitrate is cut to whole kilobits, not rounded: 384,999 gives 384.
    report.SetAudioInfo(48000, 384999, 5.1F);
    StreamTexts texts = report.read();
    EXPECT_THAT(texts.rows, active(true, false, false));
    EXPECT_EQ(texts.programsText, "Programs: 2");
    EXPECT_EQ(texts.videoPidText + ", " + texts.videoNameText, "PID: N/A, Stream name: N/A");
    EXPECT_EQ(texts.audioBitrateText, "Bitrate [kbps]: 384");
    EXPECT_EQ(texts.frequencyText, "Frequency [hz]: 48000, 5.1 channel(s)");

    report.chooseAudio(0x1c);
    // The table is taken away before the read, yet the rows and the new choice must still be
    // shown. The frequency belonged to the old stream and is gone.
    report.UpdatePrograms(nullptr, 2, 2);
    texts = report.read();
    EXPECT_THAT(texts.rows, active(false, false, true));
    EXPECT_EQ(texts.audioPidText + ", " + texts.audioNameText, "PID: 0x1c, Stream name: AC3");
    EXPECT_EQ(texts.frequencyText, "Frequency [hz]: N/A");
}

TEST_F(Report, ChoosesOnlyAudioOfATableThatIsCompleteAndStillThere) {
    // Each choice here must be ignored: no table yet, an incomplete table, a teletext stream, an
    // unknown PID and a table that was withdrawn. Any that got through would change
    // radio.audio_pid.
    report.chooseAudio(0x1c);
    report.UpdatePrograms(&radio, 2, 1);
    report.chooseAudio(0x1c);
    report.UpdatePrograms(&radio, 2, 2);
    report.chooseAudio(0x1b);
    report.chooseAudio(0x99);
    report.UpdatePrograms(nullptr, 0, 0);
    report.chooseAudio(0x1c);
    EXPECT_EQ(radio.audio_pid, 0x1a);
    EXPECT_EQ(report.read().rows.size(), 3);
}

TEST_F(Report, WakesAReaderOnceAndNobodyElse) {
    report.SetVideoInfo(720, 576, -1, 4.0 / 3);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(report.read().videoBitrateText, "Bitrate [kbps]: N/A");
    // The read above allows one callback. The second bitrate adds none, but the next read shows
    // the newer value.
    report.SetActualBitrate(1000);
    report.SetActualBitrate(2000);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(report.read().actualBitrateText, "Actual bitrate [kbps]: 2");
}

}  // namespace
}  // namespace ombrix
