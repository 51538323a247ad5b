/*
 * Feeds built transport streams to the demultiplexer and looks at the units that reach the
 * decoders' FIFOs, the table given to the observer and the clock. A rig holds all that the
 * demultiplexer is connected to; its decoders never run, so their FIFOs keep the units until
 * units() collects them. The manual clock stands still during a feed, which lets the tests compare
 * time stamps with the moment at which the stream set it. Many tests damage single bytes of a good
 * stream or put the tables in unusual places.
 */
#include <gmock/gmock.h>

#include "pipeline/demux/mpeg_demux.h"
#include "support/clips.h"
#include "support/manual_clock.h"
#include "support/stream_builder.h"

namespace ombrix::test {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::Pair;

constexpr StreamBuilder::Program kProgram{1, 0x20};
constexpr int kPcrPid = 0x21, kVideoPid = 0x22, kAudioPid = 0x23;
// The time in ms at which a 90 kHz count passes 2^32: 47721858, a little over 13 hours. The 33-bit
// time stamps of MPEG wrap at twice that.
constexpr std::int64_t kWrapMs = (1LL << 32) / 90;
// A video sequence start code, 00 00 01 B3, and one more byte. Video units that should be able to
// start a decoder begin with it.
const Bytes kSequenceStart = {0, 0, 1, 0xB3, 7};

using Units = std::vector<std::pair<StreamTime, Bytes>>;

/// A demultiplexer, in file mode one that never waits, whose decoders are not started.
struct Rig : StreamObserver {
    explicit Rig(bool fileMode = true)
        : demux(std::in_place, PipelineContext{clock, events, *this}, fileMode, stopped()) {}

    // The token shares the source's state, so it still reports the stop after the source is gone.
    static std::stop_token stopped() {
        std::stop_source source;
        source.request_stop();
        return source.get_token();
    }

    void UpdatePrograms(stream_table* given, int programCount, int parsed) override {
        // Takes the table only once as many program tables were parsed as there are programs, so a
        // test that finds a table also knows that the wait for them is over.
        if (given && parsed >= programCount) table = given;
        if (programCount == 0) table = nullptr;
        programs = programCount;
    }

    // feed() returns how many bytes at the end it could not use yet. Built streams consist of
    // whole packets, so nothing may be left.
    void feed(const StreamBuilder& stream) { EXPECT_EQ(demux->feed(stream.bytes), 0U); }

    /// What the newest decoder of that kind was given.
    Units units(bool isVideo) {
        // Empties the event queue first, since a change of stream may have made a new decoder. A
        // nonzero fourcc marks video, so index 1 is video and 0 is sound; records of an end carry
        // no decoder and are passed over.
        while (events.pop_decoder([&](const DecoderEvent& event) {
            if (event.decoder) newest[event.fourcc != 0] = event.decoder;
        })) {
        }
        Units all;
        if (!newest[isVideo]) return all;
        // Without this pop() would wait for more after the last unit, and the last unit itself
        // would not count as complete.
        newest[isVideo]->fifo.finish();
        while (const auto unit = newest[isVideo]->fifo.pop()) {
            // The bytes are copied, because the FIFO may use their room again once the next unit
            // is popped.
            all.emplace_back(unit->pts, Bytes(unit->data.begin(), unit->data.end()));
        }
        return all;
    }
    Units video() { return units(true); }
    Units audio() { return units(false); }

    ManualClock clock{700};
    event_queue events;
    stream_table* table = nullptr;
    int programs = 0;
    Decoder* newest[2] = {};
    // Declared last so that it is destroyed first: on its way out it still pushes events, resets
    // the clock and calls the observer, all of which must exist then.
    std::optional<mpeg_demux> demux;
};

StreamBuilder tables(int pcrPid = kPcrPid) {
    return StreamBuilder().pat({kProgram}).pmt(kProgram, pcrPid, {{2, kVideoPid}, {3, kAudioPid}});
}

TEST(Demux, TheUnitsDoNotDependOnHowTheStreamIsCut) {
    Bytes stream = readBytes(TestCard{.seconds = 1}.path());
    // The later gap is inserted first, while packet 40 still begins at a multiple of the packet
    // size. The stray bytes make the demultiplexer find the packet boundary again, at the start
    // and in mid-stream.
    stream.insert(stream.begin() + 40 * kPacketBytes, 13, 0xAA);
    stream.insert(stream.begin(), 5, 0xAA);
    Rig whole;
    whole.demux->feed(stream);
    const Units video = whole.video(), audio = whole.audio();
    ASSERT_EQ(video.size(), 25U);
    ASSERT_GT(audio.size(), 10U);

    // A single byte, one less and one more than a packet of 188, seven whole packets, and a size
    // that is no multiple of a packet.
    for (const std::size_t step : {1, 187, 189, 1316, 4000}) {
        Rig rig;
        std::size_t carried = 0;
        for (std::size_t at = 0; at < stream.size(); at += step) {
            const std::size_t length = std::min(step, stream.size() - at);
            // The bytes left over by the last call are given again in front of the new ones, so
            // the view begins that many bytes before the current position.
            carried = rig.demux->feed(ByteView(stream).subspan(at - carried, carried + length));
        }
        EXPECT_TRUE(rig.video() == video) << step;
        EXPECT_TRUE(rig.audio() == audio) << step;
    }
}

TEST(Demux, EachStreamBeginsAtAStartThatItsDecoderCanUse) {
    Rig rig;
    // The sound before the first time stamp is dropped, be it a packet without a unit's start or a
    // unit without a time. For video a time is not enough: the unit at 1000 has one but holds no
    // sequence start, and the sequence start before it has no time.
    rig.feed(tables()
                 .packet(kAudioPid, false, {1})
                 .pes(kAudioPid, {}, {2})
                 .pes(kAudioPid, 1000, {3})
                 .pes(kAudioPid, {}, {4})
                 .pes(kVideoPid, {}, kSequenceStart)
                 .pes(kVideoPid, 1000, {0, 0, 1, 0, 5})
                 .pes(kVideoPid, 1040, {0, 0, 0, 1, 0xB3, 6})
                 .pes(kVideoPid, 1080, {0, 0, 0, 1, 7}));
    // Once a stream has begun, a unit without a time is passed on and marked with kNoTime.
    EXPECT_THAT(rig.audio(), ElementsAre(Pair(1000, Bytes{3}), Pair(kNoTime, Bytes{4})));
    // The first unit loses the extra zero before its start code, so that it begins with exactly 00
    // 00 01; the one after it keeps its own.
    EXPECT_THAT(rig.video(),
                ElementsAre(Pair(1040, Bytes{0, 0, 1, 0xB3, 6}), Pair(1080, Bytes{0, 0, 0, 1, 7})));
}

// Tables just before the key picture are common, and the main loop starts the decoders that they
// make only a little later: what comes meanwhile must not be lost, or a channel change waits for
// the next key picture.
TEST(Demux, ALiveStreamsDecodersKeepWhatComesBeforeTheyAreStarted) {
    Rig rig(false);
    rig.feed(tables()
                 .pcr(kPcrPid, 1000)
                 .pes(kVideoPid, 1700, kSequenceStart)
                 .pes(kAudioPid, 1600, {3})
                 .pes(kVideoPid, 1740, {0, 0, 1, 0, 5}));
    EXPECT_THAT(rig.video(),
                ElementsAre(Pair(1700, kSequenceStart), Pair(1740, Bytes{0, 0, 1, 0, 5})));
    EXPECT_THAT(rig.audio(), ElementsAre(Pair(1600, Bytes{3})));
}

// A file cut from a broadcast may declare its streams only seconds after its first pictures, and
// these may have no key picture. Those seconds were read at once: the picture after them must not
// wait for them as if they were still to come.
TEST(Demux, AFileStartsItsClockWhereItsTablesComeNotAtWhatCameBefore) {
    // The last PCR before the tables may be damaged, which the PCRs and units around it tell.
    const auto withTablesAt = [](int tablesMs, int lastPcrOffMs = 0) {
        StreamBuilder stream;
        // With tablesMs at 1000 the loop does not run and the tables come first. With 7000 there
        // are 150 pictures, and only the last PCR, at 6960, is moved.
        for (int ms = 1000; ms < tablesMs; ms += 40) {
            stream.pcr(kPcrPid, ms + (ms + 40 >= tablesMs ? lastPcrOffMs : 0));
            stream.pes(kVideoPid, ms + 700, {0, 0, 1, 0, 5}).pes(kAudioPid, ms + 200, {3});
        }
        const Bytes declared = tables().bytes;
        stream.bytes.insert(stream.bytes.end(), declared.begin(), declared.end());
        return stream.pcr(kPcrPid, tablesMs).pes(kVideoPid, tablesMs + 700, kSequenceStart);
    };
    Rig first;
    first.feed(withTablesAt(1000));
    // The measure for the late cases: the PCR of 1000 less the delay of 700 puts the clock at 300,
    // and the picture at 1700 is 1400 ms ahead of it.
    const int aheadMs = msAfter(first.video().at(0).first, first.clock.now());

    for (const int lastPcrOffMs : {0, -3000, 3000}) {
        Rig late;
        late.feed(withTablesAt(7000, lastPcrOffMs));
        const Units video = late.video();
        // None of the pictures before the tables can start a decoder, so only the last one is
        // left.
        ASSERT_EQ(video.size(), 1U) << lastPcrOffMs;
        // Past a damaged PCR, the one before it starts the clock.
        const int aheadNowMs = msAfter(video[0].first, late.clock.now());
        EXPECT_GE(aheadNowMs, aheadMs) << lastPcrOffMs;
        // The clock may start from a PCR before the tables. From 6960 the picture at 7700 is 1440
        // ms ahead, 40 more than the measure; when that PCR is damaged, the one at 6920 makes it
        // 1480.
        EXPECT_LE(aheadNowMs, aheadMs + (lastPcrOffMs != 0 ? 80 : 40)) << lastPcrOffMs;
        EXPECT_FALSE(late.audio().empty()) << lastPcrOffMs;  // the sound held is played
    }
}

// A program without PCRs gives the null packets' PID as its PCR PID. A file's time stamps must
// then pace it, or its sound is written as fast as it is read; a live stream is paced by its
// sender.
TEST(Demux, TheTimeStampsOfAFileWithoutPcrsSetTheClockAndPaceIt) {
    StreamBuilder stream = tables(0x1FFF);
    for (int ms = 1000; ms < 4000; ms += 24) stream.pes(kAudioPid, ms, {3});
    Rig file;
    file.feed(stream);
    ASSERT_TRUE(file.clock.expectedPcr());
    EXPECT_EQ(file.clock.now(), 300U);  // the first unit's time, less the delay

    Rig live(false);
    live.feed(stream);
    EXPECT_FALSE(live.clock.expectedPcr());
}

TEST(Demux, DamagedPacketsGiveNeitherDataNorTime) {
    const CapturedLog log;
    Rig rig;
    StreamBuilder stream = tables(kAudioPid).pes(kAudioPid, 1000, {1});
    // The control byte now announces an adaptation field and no payload. The 183 bytes left one
    // byte for that field, its length of 0, so the 0x10 after it must not be read as flags.
    stream.packet(kAudioPid, false, Bytes(183, 0x10)).last(3) = 0x20;  // stuffing, not a PCR flag
    // A field of 6 bytes is too short for a PCR, which needs one byte of flags and six of time.
    stream.pcr(kAudioPid, 5000).last(4) = 6;
    // Sets the transport error bit of the header.
    stream.pcr(kAudioPid, 5000).last(1) |= 0x80;
    // Sets the discontinuity bit beside the PCR.
    stream.pcr(kAudioPid, 5000).last(5) |= 0x80;
    // A field of 183 bytes and its length byte fill the packet after the header, so no payload
    // remains.
    stream.packet(kAudioPid, false, {2}).last(4) = 183;
    // This unit's header ends before the byte that gives its length, and the next one's in the
    // middle of the time stamp. Both still end the unit before them, and the {3} that follows
    // belongs to nothing.
    stream.packet(kAudioPid, true, {0, 0, 1, 0xC0, 0, 0, 0x80, 0x80});
    stream.packet(kAudioPid, true, {0, 0, 1, 0xC0, 0, 0, 0x80, 0x80, 5, 0x21, 0});
    stream.packet(kAudioPid, false, {3});
    stream.pes(kAudioPid, 1100, {4}).packet(kAudioPid, false, {5});
    // The start code is wrong, 00 00 02, so neither the 6 nor the continuation with the 7 may be
    // added to the unit at 1100.
    stream.packet(kAudioPid, true, {0, 0, 2, 0xC0, 0, 0, 0x80, 0x80, 5, 0x21, 0, 1, 0, 1, 6});
    stream.packet(kAudioPid, false, {7});
    stream.pes(kAudioPid, 1200, {8});
    rig.feed(stream);
    EXPECT_FALSE(rig.clock.expectedPcr());
    EXPECT_THAT(rig.audio(),
                ElementsAre(Pair(1000, Bytes{1}), Pair(1100, Bytes{4, 5}), Pair(1200, Bytes{8})));
    EXPECT_EQ(countOf(log.text(), "mpeg_demux: Error in packet!\n"), 1);
}

TEST(Demux, ARadioProgramSetsTheClockAndItsEndLeavesNothingBehind) {
    Rig rig;
    rig.feed(StreamBuilder()
                 .pat({kProgram})
                 .pmt(kProgram, kPcrPid, {{3, kAudioPid}})
                 .pcr(kPcrPid, 10000));
    EXPECT_EQ(rig.clock.now(), 9300U);
    EXPECT_EQ(rig.events.decoder_count(), 1);

    // Destroys the demultiplexer while the rest of the rig lives on, so that what it leaves in the
    // clock, the table and the queue can be seen.
    rig.demux.reset();
    EXPECT_FALSE(rig.clock.expectedPcr());
    EXPECT_FALSE(rig.table);
    EXPECT_EQ(rig.events.decoder_count(), 0);
    EXPECT_FALSE(rig.events.wait_pop()->decoder);  // only the end: the creation was withdrawn
}

TEST(Demux, NamesTheStreamsAndPlaysTheLastVideoAndTheFirstSound) {
    Rig rig;
    // The streams of type 6 are told apart by their descriptors. For PID 45 the DTS mark comes
    // second, so the first descriptor has to be stepped over by its length. PID 46 claims 200
    // bytes that are not there and must still be named by its tag, without reading on. PID 47 has
    // no descriptor and gets a general name.
    rig.feed(StreamBuilder()
                 .pat({{0, 0x10}, kProgram})
                 .pmt(kProgram, kPcrPid,
                      {{0x1B, 40},
                       {0x0F, 41},
                       {6, 42, {0x59, 1, 0}},
                       {6, 43, {0x56, 0}},
                       {6, 44, {0x73, 0}},
                       {6, 45, {0x0A, 1, 0, 5, 4, 'D', 'T', 'S', '1'}},
                       {6, 46, {0x6A, 200}},
                       {6, 47},
                       {4, 48},
                       {2, 49},
                       {0x42, 50}}));
    ASSERT_TRUE(rig.table);
    std::vector<std::pair<int, std::string>> streams;
    for (const stream_entry& stream : rig.table->listed())
        streams.emplace_back(stream.type, stream.name);
    EXPECT_THAT(
        streams,
        ElementsAre(Pair(0x1B, "h264 Video"), Pair(0x0F, "AAC Audio"),
                    Pair(7, "Teletext/Subtitling"), Pair(7, "Teletext"), Pair(0xFE, "DTS Audio"),
                    Pair(0xFE, "DTS Audio"), Pair(0x81, "AC3 Audio"), Pair(0x81, "AC3/DTS Audio"),
                    Pair(4, "MPEG2 Audio"), Pair(2, "MPEG2 Video"), Pair(0x42, "Other")));
    // The entry with number 0 in the program list is not a program and is not counted.
    EXPECT_EQ(rig.programs, 1);
    EXPECT_EQ(rig.table->video_pid, 49);
    // The AAC and DTS streams, though listed earlier, are passed over: the first sound chosen is
    // AC3.
    EXPECT_EQ(rig.table->audio_pid, 46);

    rig.feed(StreamBuilder().pes(46, 1000, {1}).pes(48, 1000, {2}));
    // The table is the demultiplexer's own, and writing a PID there switches the stream. The next
    // unit on 48 goes to a new decoder, so {2}, sent before the switch, and {3}, on the old PID,
    // do not appear.
    rig.table->audio_pid = 48;
    rig.feed(StreamBuilder().pes(46, 1100, {3}).pes(48, 1100, {4}));
    EXPECT_THAT(rig.audio(), ElementsAre(Pair(1100, Bytes{4})));
    EXPECT_EQ(rig.events.decoder_count(), 2);
}

TEST(Demux, RepeatedTablesCountButOnlyTheFirstProgramsOwnEndsTheWait) {
    constexpr StreamBuilder::Program sharingThePid{2, kProgram.pmtPid}, absent{3, 0x30};
    const auto own = StreamBuilder().pmt(kProgram, kPcrPid, {{2, kVideoPid}});
    // The program list comes in two sections and names three programs, of which the second shares
    // the first one's PID and the third never sends a table.
    const auto pat = StreamBuilder().pat({kProgram}, 0, 1).pat({sharingThePid, absent}, 1, 1);

    Rig rig;
    rig.feed(pat);
    // Five tables are more than the three programs, yet they must not end the wait, as none
    // belongs to the first program.
    for (int i = 0; i < 5; ++i) rig.feed(StreamBuilder().pmt(sharingThePid, 99, {{2, 99}}));
    EXPECT_FALSE(rig.table);
    rig.feed(own);
    ASSERT_TRUE(rig.table);
    EXPECT_EQ(rig.table->video_pid, kVideoPid);

    Rig alone;
    alone.feed(pat);
    // Repeats stand in for the programs that stay silent: the third one completes the count. They
    // must not add their stream again, so the table keeps one entry.
    for (int i = 0; i < 3; ++i) alone.feed(own);
    ASSERT_TRUE(alone.table);
    EXPECT_EQ(alone.table->count, 1);
}

TEST(Demux, KeepsFourProgramsAndFourteenStreams) {
    const CapturedLog log;
    Rig rig;
    StreamBuilder stream;
    stream.pat({kProgram, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}});
    // Sixteen equal streams, two more than fit. The table has to come four times, once for each
    // program kept, and each time logs both that are left out.
    for (int i = 0; i < 4; ++i) stream.pmt(kProgram, kPcrPid, {16, {5, 50}});
    rig.feed(stream);
    EXPECT_EQ(rig.programs, 4);
    EXPECT_EQ(rig.table->count, 14);
    EXPECT_EQ(countOf(log.text(), "mpeg_demux: MAX_PAT_ENTRIES reached!\n"), 2);
    EXPECT_EQ(countOf(log.text(), "mpeg_demux: MAX_STREAMS reached!\n"), 4 * 2);
}

TEST(Demux, RejectsABadSectionAndTakesTheNextGoodOne) {
    struct Case {
        bool inPmt;
        std::vector<std::pair<int, int>> bytes;
        const char* message;
    };
    // Offsets count from the start of a packet: 4 is the pointer to the section, 5 its table ID, 6
    // and 7 hold the syntax bit and the length, and 10 the bit that says whether the table is
    // current. In the last case the pointer of 180 puts the section at byte 185 and leaves it 3
    // bytes; only the log's prefix is expected there.
    for (const Case& c :
         {Case{false, {{5, 2}}, "Table ID not null!"}, Case{true, {{5, 0}}, "Table ID not 2!"},
          Case{false, {{6, 0x30}}, "Invalid syntax indicator!"},
          Case{true, {{6, 0xB4}}, "Section length invalid!"},
          Case{false, {{6, 0xB3}, {7, 0xFE}}, "Length is too large!"},
          Case{true, {{10, 0xC0}}, "No current tables!"}, Case{true, {{4, 180}}, ""}}) {
        const CapturedLog log;
        Rig rig;
        StreamBuilder stream = tables();
        for (const auto& [offset, value] : c.bytes)
            stream.bytes[c.inPmt * kPacketBytes + offset] = value;
        rig.feed(stream);
        EXPECT_FALSE(rig.table) << c.message;
        EXPECT_THAT(log.text(), HasSubstr(std::string("mpeg_demux: ") + c.message));
        // A rejected section must leave no half-read state that would spoil the next one.
        rig.feed(tables());
        EXPECT_TRUE(rig.table) << c.message;
    }
}

TEST(Demux, TurnsToTheVideoThatCarriesThePcrWhenTheChosenOneNeverComes) {
    for (const int pcrPid : {kVideoPid, kAudioPid}) {
        Rig rig;
        StreamBuilder stream;
        // The later video, 99, is chosen but never sends anything, while the other one carries the
        // PCR in the first case only.
        stream.pat({kProgram}).pmt(kProgram, pcrPid, {{2, kVideoPid}, {2, 99}, {3, kAudioPid}});
        stream.pes(kAudioPid, 1000, {1});
        for (int i = 0; i < 25; ++i) stream.pcr(pcrPid, 1000 + i);
        rig.feed(stream);
        // The 25 PCRs alone have not changed the choice; the change comes with the next feed.
        EXPECT_EQ(rig.table->video_pid, 99);
        rig.feed(StreamBuilder().pcr(pcrPid, 1030).pes(kVideoPid, 1500, kSequenceStart));
        EXPECT_EQ(rig.table->video_pid, pcrPid == kVideoPid ? kVideoPid : 99);
        EXPECT_EQ(rig.video().size(), pcrPid == kVideoPid ? 1U : 0U);
    }
}

TEST(Demux, TimesRunOnThroughAWrapOrAJump) {
    // The first two cases pass 2^32 at 90 kHz, one after 25 pictures and one after 3, and the
    // third passes the wrap of the 33-bit stamps. The others jump at picture 20, forward or back.
    for (const auto& [startMs, jumpMs] : {std::pair<std::int64_t, int>{kWrapMs - 1000, 0},
                                          {kWrapMs - 100, 0},
                                          {2 * kWrapMs - 1000, 0},
                                          {7200000, 3600000},
                                          {7200000, -3600000},
                                          {7200000, -500}}) {
        Rig rig;
        StreamBuilder stream = tables();
        for (int i = 0; i < 50; ++i) {
            const std::int64_t ms = startMs + 40 * i + (i >= 20 ? jumpMs : 0);
            stream.pcr(kPcrPid, ms).pes(kVideoPid, ms + 600, kSequenceStart);
        }
        rig.feed(stream);
        const Units units = rig.video();
        ASSERT_EQ(units.size(), 50U);
        for (int i = 0; i < 50; ++i) {
            // The clock stands at the first PCR less 700, and a picture's stamp is 600 after its
            // PCR, which gives 1300 for the first. The jump has to be taken out: picture 20 is at
            // 2100, as if the stream had run on evenly.
            ASSERT_EQ(msAfter(units[i].first, rig.clock.now()), 1300 + 40 * i) << startMs << jumpMs;
        }
    }
}

}  // namespace
}  // namespace ombrix::test
