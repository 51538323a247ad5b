/*
 * Feeds datagrams and files to udpSource and fileSource and checks what they record, what they log
 * and which SourceFault they report. The sources go on working after open returns, so most results
 * are polled with eventually. The Sources fixture gives them a directory, a clock and an event
 * queue; a test that needs a decoder takes it from that queue. The last two tests play whole clips
 * through Playback and count the pictures shown.
 */
#include <gmock/gmock.h>

#include "pipeline/decode/decoder.h"
#include "pipeline/demux/ts_packet.h"
#include "pipeline/source/file_source.h"
#include "pipeline/source/recording.h"
#include "pipeline/source/udp_source.h"
#include "support/clips.h"
#include "support/decoding.h"
#include "support/manual_clock.h"
#include "support/network.h"
#include "support/stream_builder.h"
#include "support/waiting.h"

namespace ombrix::test {
namespace {

using testing::HasSubstr;

const std::string kGroup = "239.1.1.1:1234";
const std::string kOtherGroup = "239.1.1.2:1234";

class Sources : public testing::Test {
protected:
    // Polls, since the file grows while the test goes on. The whole content is compared, so a
    // foreign byte fails as a lost one does.
    bool holds(const std::string& name, const Bytes& expected) const {
        return eventually([&] { return readBytes(directory / name) == expected; });
    }

    TempDir directory;
    ManualClock clock;
    event_queue events;
    StreamObserver nobody;
    // Built from the three members before it, so they have to stay declared first.
    const PipelineContext context{clock, events, nobody};
};

TEST_F(Sources, RecordTheirOwnGroupByteForByte) {
    const Bytes plain = readBytes(TestCard{.seconds = 1}.path());
    const Bytes other = readBytes(TestCard{.colour = kCyan, .seconds = 1}.path());
    udpSource first(context, "", directory / "plain.ts");
    udpSource second(context, "127.0.0.1", directory / "rtp.ts");
    ASSERT_TRUE(first.open(kGroup));
    ASSERT_TRUE(second.open(kOtherGroup));
    const Sender toFirst(kGroup, toDatagrams(plain));
    const Sender toSecond(kOtherGroup, toDatagrams(other, true));
    // All three senders use port 1234, and this one sends to the machine itself instead of a
    // group. The two clips differ in colour, so bytes taken from the wrong sender would show in
    // the recording.
    const Sender toThePort("127.0.0.1:1234", toDatagrams(other));
    EXPECT_TRUE(holds("plain.ts", plain));
    EXPECT_TRUE(holds("rtp.ts", other));
    EXPECT_TRUE(first.isRecording());
}

TEST_F(Sources, OddDatagramsDoNotEndReceptionAndARestartChangesTheFile) {
    const CapturedLog log;
    udpSource source(context, "", directory / "first.ts");
    ASSERT_TRUE(source.open(kGroup));
    // 1500 bytes is the largest datagram accepted. It comes after the empty one and the one of
    // 1501, so its recording shows that neither of them ended reception or reached the file.
    const Sender odd(kGroup, {{{}, Bytes{}}, {{}, Bytes(1501, 1)}, {{}, Bytes(1500, 2)}});
    EXPECT_TRUE(holds("first.ts", Bytes(1500, 2)));
    EXPECT_THAT(log.text(), HasSubstr("udpSource: Datagram of 1501 bytes is too large"));

    source.stop();
    // The name is changed between stop and start. The group is not opened again; start goes on
    // with the one given to open.
    source.set_record_file(directory / "second.ts");
    source.start();
    const Sender more(kGroup, {{{}, Bytes(12, 3)}});
    EXPECT_TRUE(holds("second.ts", Bytes(12, 3)));
}

TEST_F(Sources, AFileThatCannotBeMadeIsNoRecording) {
    const CapturedLog log;
    // A recording whose name is taken gets the ticks added to it. This name already has the
    // greatest length, so nothing can be added, and the file that is there must stay as it is.
    const std::string longest(platform::kMaxFileNameBytes, 'x');
    writeFile(directory / longest, "kept");
    for (const std::string& name : {directory / "missing/a.ts", directory / longest}) {
        udpSource source(context, "", name);
        ASSERT_TRUE(source.open(kGroup));
        // Only the recording is given up: open has succeeded, and the source keeps running without
        // a file.
        EXPECT_TRUE(eventually([&] { return !source.isRecording(); }));
        EXPECT_TRUE(source.is_running());
    }
    EXPECT_EQ(countOf(log.text(), "udpSource: Error opening file "), 2);
    EXPECT_EQ(readText(directory / longest), "kept");
}

TEST_F(Sources, ARecordingNeverTouchesAnExistingFile) {
    // The ticks go before the last dot of the file name itself, so the dot in "./rec" does not
    // start an extension.
    EXPECT_EQ(nameWithTicks("a.b/rec.1.ts", 42), "a.b/rec.1 - 42.ts");
    EXPECT_EQ(nameWithTicks("./rec", 42), "./rec - 42");

    writeFile(directory / "rec.ts", "kept");
    // The link's target does not exist, so writing through the link would create it.
    std::filesystem::create_symlink(directory / "elsewhere", directory / "link.ts");
    for (const char* name : {"rec.ts", "rec.ts", "link.ts"})
        Recording(directory / name).write(Bytes{1});
    EXPECT_EQ(readText(directory / "rec.ts"), "kept");
    EXPECT_FALSE(std::filesystem::exists(directory / "elsewhere"));
    // rec.ts, link.ts and one new file for each of the three recordings. The two made for rec.ts
    // need different names even in quick succession.
    EXPECT_EQ(std::ranges::distance(std::filesystem::directory_iterator(directory.path())), 5);
}

TEST_F(Sources, ABadAddressGivesItsMessage) {
    constexpr auto kBad = SourceFault::BadAddress;
    constexpr auto kCannotJoin = SourceFault::CannotJoin;
    // Cut to 16 bits, 70536 would become port 5000, while 4294968530 (2^32 + 1234) and -64302
    // (1234 - 65536) would both become 1234. The last two cases have a well-formed address and
    // fail only at the join, hence the other fault.
    const std::tuple<const char*, const char*, const char*, SourceFault> cases[] = {
        {"239.1.1.1", "", "No port specified!", kBad},
        {"239.1.1.1:x", "", "Invalid port specified!", kBad},
        {"239.1.1.1:", "", "Invalid port specified!", kBad},
        {"239.1.1.1:65536", "", "Invalid port specified!", kBad},
        // Each of these would be some other port if it were cut to 16 bits or read up to a letter.
        {"239.1.1.1:70536", "", "Invalid port specified!", kBad},
        {"239.1.1.1:4294968530", "", "Invalid port specified!", kBad},
        {"239.1.1.1:-64302", "", "Invalid port specified!", kBad},
        {"239.1.1.1:1234x", "", "Invalid port specified!", kBad},
        {"999.1.1.1:1234", "", "Invalid group address specified!", kBad},
        {"239.1.1.1 x:1234", "", "Invalid group address specified!", kBad},
        {"a:b:1234", "", "Invalid group address specified!", kBad},
        {"127.0.0.1:1234", "", "Error on IP_ADD_MEMBERSHIP: Winsock error 22", kCannotJoin},
        {"239.1.1.1:1234", "192.0.2.1", "Error on IP_ADD_MEMBERSHIP: Winsock error 19",
         kCannotJoin}};
    for (const auto& [address, interface, message, fault] : cases) {
        const CapturedLog log;
        udpSource source(context, interface, directory / "a.ts");
        EXPECT_FALSE(source.open(address)) << address;
        EXPECT_FALSE(source.canRecord() || source.isRecording() || source.is_running());
        // The newline makes sure that the message ends there, with nothing added.
        EXPECT_THAT(log.text(), HasSubstr(std::string("udpSource: ") + message + "\n"));
        EXPECT_EQ(source.fault(), fault) << address;
    }
}

TEST(StreamJudgement, WaitsForTheTablesAsLongAsAStreamCouldTakeToSendThem) {
    constexpr std::uint64_t kEnough = 4 << 20;
    // One packet more than half of kEnough: 4194304 / 188 / 2 + 1 = 11156.
    constexpr std::uint64_t kHalfInStep = kEnough / kPacketBytes / 2 + 1;
    // Without a value it is too early to judge. Once the input ends or kEnough is reached, a
    // stream without tables is NoProgram if over half its bytes were packets in step: of 1000
    // bytes, 3 packets (564 bytes) are enough and 2 (376) are not. With kEnough * 9 bytes, the
    // same 11156 packets are far below half.
    const std::tuple<InputSeen, bool, std::optional<SourceFault>> cases[] = {
        {{0, 0, false}, true, SourceFault::NotTransportStream},
        {{1000, 0, false}, false, std::nullopt},
        {{1000, 3, false}, true, SourceFault::NoProgram},
        {{1000, 2, false}, true, SourceFault::NotTransportStream},
        {{kEnough - 1, 0, false}, false, std::nullopt},
        {{kEnough, 0, false}, false, SourceFault::NotTransportStream},
        {{kEnough, kHalfInStep, false}, false, SourceFault::NoProgram},
        {{kEnough * 9, kHalfInStep, false}, false, SourceFault::NotTransportStream},
        {{0, 0, true}, false, SourceFault::None},
        {{kEnough, 0, true}, true, SourceFault::None},
    };
    for (const auto& [seen, ended, verdict] : cases) {
        EXPECT_EQ(judgeStream(seen, ended), verdict)
            << seen.bytes << " " << seen.packetsInStep << " " << seen.tables << " " << ended;
    }
}

TEST_F(Sources, SayWhyTheyCannotPlayUntilTheyCan) {
    Bytes noise(100000);
    // The fixed seed gives the same noise on each run. The unsigned product wraps at 32 bits, and
    // the shift keeps the top byte.
    std::ranges::generate(noise, [n = 1u]() mutable { return (n = n * 1103515245 + 12345) >> 24; });
    writeFile(directory / "noise.ts", noise);
    writeFile(directory / "text.ts", "#EXTM3U\n");
    writeFile(directory / "empty.ts", "");
    StreamBuilder untabled;
    // Well-formed packets without a PAT or PMT, so the verdict must be NoProgram and not
    // NotTransportStream.
    for (int i = 0; i < 100; ++i) untabled.pes(0x100, i * 40, Bytes(500, 1));
    writeFile(directory / "untabled.ts", untabled.bytes);
    std::filesystem::create_symlink("loop.ts", directory / "loop.ts");
    // text.ts/a.ts uses a file as a directory, which counts as not found; loop.ts is a link to
    // itself, which exists but cannot be read.
    const std::pair<std::string, SourceFault> files[] = {
        {"missing.ts", SourceFault::FileNotFound},    {"text.ts/a.ts", SourceFault::FileNotFound},
        {"loop.ts", SourceFault::FileUnreadable},     {"noise.ts", SourceFault::NotTransportStream},
        {"text.ts", SourceFault::NotTransportStream}, {"empty.ts", SourceFault::NotTransportStream},
        {"untabled.ts", SourceFault::NoProgram},
    };
    for (const auto& [name, fault] : files) {
        fileSource source(context);
        source.open(directory / name);
        // Some faults are known only after the file has been read, so the test polls instead of
        // relying on what open returns.
        EXPECT_TRUE(eventually([&] { return source.fault() == fault; })) << name;
    }
    for (const auto& [address, fault] : {std::pair{"239.1.1.1", SourceFault::BadAddress},
                                         {"239.1.1.1:0", SourceFault::BadAddress},
                                         {"127.0.0.1:1234", SourceFault::CannotJoin}}) {
        udpSource source(context, "", "");
        EXPECT_FALSE(source.open(address));
        EXPECT_EQ(source.fault(), fault) << address;
    }

    // A group may send something else for a while, and then its stream.
    udpSource source(context, "", "");
    ASSERT_TRUE(source.open(kGroup));
    std::vector<Datagram> noisy;
    // Gives 75 whole datagrams, 98,700 bytes. That is far below the 4 MiB at which judgeStream
    // decides on a stream that has not ended, so one pass of them is not enough for a verdict.
    for (std::size_t at = 0; at + 1316 <= noise.size(); at += 1316) {
        noisy.push_back({std::chrono::microseconds(at / 8), Bytes(&noise[at], &noise[at + 1316])});
    }
    std::optional<Sender> sender(std::in_place, kGroup, noisy, true);
    EXPECT_TRUE(eventually([&] { return source.fault() == SourceFault::NotTransportStream; }));
    // emplace destroys the noise sender before it makes the new one, so the two do not overlap.
    // The earlier verdict is not final: the fault has to clear once a real stream arrives.
    sender.emplace(kGroup, toDatagrams(readBytes(TestCard{.seconds = 1}.path())), true);
    EXPECT_TRUE(eventually([&] { return source.fault() == SourceFault::None; }));
}

TEST_F(Sources, AFileWaitsForItsDecoderButNotForAnIdleOneNorPastAStop) {
    constexpr int kUnits = 200, kUnitsThatFit = 32;  // as many as a sound decoder's FIFO holds
    StreamBuilder stream;
    stream.pat({{1, 32}}).pmt({1, 32}, 33, {{STREAM_AC3, 34}});
    for (int unit = 0; unit < kUnits; ++unit) {
        stream.pes(34, 1000 + unit, Bytes(100));
        // A damaged packet that tells the log how far the file has been read.
        if (unit == kUnitsThatFit - 1) stream.packet(33, false, {}).last(1) |= 0x80;
    }
    writeFile(directory / "a.ts", stream.bytes);

    // A decoder left idle takes nothing, so the source must run to the end of the file by itself.
    // In the other round the source has to wait whenever the FIFO is full.
    for (const bool leftIdle : {true, false}) {
        const CapturedLog log;
        fileSource source(context);
        ASSERT_TRUE(source.open(directory / "a.ts"));
        Decoder* decoder = nullptr;
        const auto answer = [&](const DecoderEvent& event) {
            decoder = event.decoder;
            if (decoder && leftIdle) decoder->leaveIdle();
        };
        // An event may carry a null decoder, so the test polls until one brings a real decoder.
        ASSERT_TRUE(eventually([&] { return events.pop_decoder(answer) && decoder; }));
        if (leftIdle) {
            EXPECT_TRUE(eventually([&] { return !source.is_running(); }));
            continue;
        }
        // All that fits has been read; the decoder comes to it only now, and finds every unit.
        ASSERT_TRUE(
            eventually([&] { return countOf(log.text(), "mpeg_demux: Error in packet!") > 0; }));
        // Taking units out makes room for the source to read on, so all 200 pass through a FIFO
        // that holds 32, with times 1000 to 1199 in order.
        std::vector<StreamTime> times;
        while (const auto unit = decoder->fifo.pop()) times.push_back(unit->pts);
        ASSERT_EQ(times.size(), std::size_t{kUnits});
        for (int unit = 0; unit < kUnits; ++unit) EXPECT_EQ(times[unit], StreamTime(1000 + unit));
        EXPECT_TRUE(source.is_running());  // for the decoder to play the last unit, until stopped
    }
    // Both sources are destroyed by now, the second while it was still running, so this line is
    // reached only if a source can be stopped while it waits.
    EXPECT_EQ(events.decoder_count(), 0);
}

TEST_F(Sources, AFileThatOutrunsItsDecoderLosesNoPicture) {
    // More pictures than the FIFO has entries, and more bytes than the ring, within one delay.
    const std::string clip = ffmpegOutput(
        "-f lavfi -i testsrc2=s=352x288:r=60,noise=alls=40:allf=t -frames:v 200 -c:v mpeg2video "
        "-q:v 1 -qmin 1");
    Playback playback;
    playback.play(clip);
    EXPECT_EQ(playback.pictures.shown.size(), 199U);
    EXPECT_EQ(std::ranges::count(playback.pictures.shown, kNoTime, &RecordedPictures::Shown::pts),
              0);
}

// A broadcaster's encoder may send the program map before the program list and then not again
// for a while, so that a file cut from its output declares its streams only after its first
// pictures. Each table here comes once.
TEST_F(Sources, AShortFileWhoseTablesComeLateLosesNoPicture) {
    // -g 100 allows a group of pictures longer than the clip's 20, so a loss at the start could
    // spoil the pictures that build on it.
    const std::string clip = ffmpegOutput(
        "-f lavfi -i testsrc2=s=320x240:r=25 -f lavfi -i sine=r=48000 -frames:v 20 -t 0.8 " +
        kH264 + " -g 100 " + kAc3);
    const Bytes stream = readBytes(clip);
    constexpr int kPmtPid = 0x1000;
    std::vector<Bytes> packets, pats, pmts;
    for (std::size_t at = 0; at + kPacketBytes <= stream.size(); at += kPacketBytes) {
        Bytes packet(stream.begin() + at, stream.begin() + at + kPacketBytes);
        // The PID has 13 bits: the low five of byte 1, then byte 2. Tables are sorted out so that
        // they can be put back at chosen places.
        const int pid = (packet[1] & 0x1F) << 8 | packet[2];
        (pid == 0 ? pats : pid == kPmtPid ? pmts : packets).push_back(std::move(packet));
    }
    ASSERT_FALSE(pats.empty() || pmts.empty());
    const Bytes &pat = pats[0], &pmt = pmts[0];
    const std::size_t third = packets.size() / 3;
    // The later place is filled first, because an insertion at one third would shift it. The file
    // then runs: a third of the packets, the map, the program list, another third, the map again,
    // the rest. The first map comes before the list that gives its PID.
    packets.insert(packets.begin() + 2 * third, pmt);
    packets.insert(packets.begin() + third, {pmt, pat});
    Bytes late;
    for (const Bytes& packet : packets) late.insert(late.end(), packet.begin(), packet.end());

    // The untouched clip is played as well, so a failure of "late" alone points to the order of
    // the tables.
    for (const auto& [tablesCome, file] : {std::pair{"first", &stream}, {"late", &late}}) {
        Playback playback;
        playback.play(*file);
        EXPECT_EQ(playback.pictures.shown.size(), 20U) << tablesCome;
        EXPECT_GT(playback.sound.samples.size(), 0U) << tablesCome;
    }
}

}  // namespace
}  // namespace ombrix::test
