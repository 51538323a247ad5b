/*
 * Checks the helpers that find and edit packets in a transport stream, on a small synthetic stream
 * whose layout is known by packet count. The same builder, given shifted times, also makes the
 * stream that an edit must produce, so edits are compared byte for byte. The last test reads an
 * edited table back through ProgramTables.
 */
#include <gmock/gmock.h>

extern "C" {
#include <libavutil/crc.h>
}

#include "pipeline/demux/program_tables.h"
#include "support/stream_builder.h"
#include "support/stream_edits.h"

namespace ombrix::test {
namespace {

constexpr StreamBuilder::Program kProgram{1, 0x20};
constexpr int kVideoPid = 0x21, kAudioPid = 0x22;
// The PCR PID by which a PMT says that its program has no PCR.
constexpr int kNoPcrPid = 0x1FFF;
// Between the third PCR and the fourth, the clock wraps.
constexpr std::int64_t kFirstPcrMs = (1LL << 33) / 90 - 250;
constexpr int kPcrs = 6;
// Counts the PCR packet itself, so packets lie 10 ms apart when spread evenly between PCRs.
constexpr int kPacketsPerPcr = 10;

/// Tables, then a PCR every 100 ms, each followed by nine packets that begin units.
StreamBuilder paced(std::int64_t pcrShiftMs = 0, std::int64_t ptsShiftMs = 0) {
    StreamBuilder stream;
    stream.pat({kProgram}).pmt(kProgram, kVideoPid, {{2, kVideoPid, {}}, {3, kAudioPid, {}}});
    for (int i = 0; i < kPcrs; ++i) {
        stream.pcr(kVideoPid, kFirstPcrMs + 100 * i + pcrShiftMs);
        for (int more = 1; more < kPacketsPerPcr; ++more) {
            stream.pes(kAudioPid, kFirstPcrMs + 100 * i + ptsShiftMs, {1});
        }
    }
    return stream;
}

constexpr std::size_t pcrAt(int index) {
    // The PAT and the PMT take one packet each, so PCR 3 begins at packet 2 + 3 * 10 = 32.
    return (2 + index * kPacketsPerPcr) * kPacketBytes;
}

// PCRs lie 0 to 500 ms after the first. Asking for 250 ms gives the one at 300; 150 ms after PCR 2
// is 50 ms past PCR 3, five packets on. What isn't found gives the stream's size.
TEST(StreamEdits, FindPacketsByTheStreamsClock) {
    const Bytes stream = paced().bytes;
    const struct {
        const char* what;
        std::size_t found, expected;
    } cases[] = {
        {"the first PCR", pcrPacketAt(stream, 0), pcrAt(0)},
        {"a PCR across the wrap", pcrPacketAt(stream, 250), pcrAt(3)},
        {"a PCR that never comes", pcrPacketAt(stream, 1000), stream.size()},
        {"a packet between two PCRs", packetAfterPcr(stream, pcrAt(2), 150), pcrAt(3) + 5 * 188},
        {"the PCR itself", packetAfterPcr(stream, pcrAt(2), 0), pcrAt(2)},
        {"a packet past the last PCR", packetAfterPcr(stream, pcrAt(2), 500), stream.size()},
        {"the PCR before a packet", lastPcrPacketBefore(stream, pcrAt(3) + 188), pcrAt(3)},
        {"the PMT", firstPmtPacket(stream), kPacketBytes},
    };
    for (const auto& [what, found, expected] : cases) EXPECT_EQ(found, expected) << what;
}

TEST(StreamEdits, ShiftStampsAcrossTheWrap) {
    constexpr std::int64_t kHourMs = 3600000;
    Bytes shifted = paced().bytes;
    shiftStamps(shifted, kHourMs);
    EXPECT_EQ(shifted, paced(kHourMs, kHourMs).bytes);
    // Takes back the PCRs alone, so the unit stamps must still be an hour on.
    for (int i = 0; i < kPcrs; ++i) shiftPcr(std::span(shifted).subspan(pcrAt(i)), -kHourMs);
    EXPECT_EQ(shifted, paced(0, kHourMs).bytes);
    shiftUnitStamps(shifted, -kHourMs);
    EXPECT_EQ(shifted, paced().bytes);
}

TEST(StreamEdits, APmtWithoutAPcrPidIsWholeAndRead) {
    Bytes stream = paced().bytes;
    removeTables(stream, pcrAt(0));
    EXPECT_EQ(firstPmtPacket(stream), stream.size());
    stream = paced().bytes;

    clearPcrPid(stream);
    // Skips the PAT's packet, then the PMT's four header bytes and its pointer field.
    const ByteView section = ByteView(stream).subspan(kPacketBytes + 5);
    const std::size_t length = 3 + ((section[1] & 0x0F) << 8 | section[2]);
    // A CRC run over a whole section, its own CRC included, leaves zero.
    EXPECT_EQ(av_crc(av_crc_get_table(AV_CRC_32_IEEE), 0xFFFFFFFF, section.data(), length), 0U);

    ProgramTables tables;
    for (std::size_t at = 0; at < pcrAt(0); at += kPacketBytes) {
        const TsPacket packet{ByteView(stream).subspan(at).first<kPacketBytes>()};
        if (tables.wants(packet.pid())) tables.parse(packet.pid(), packet.payload());
    }
    ASSERT_TRUE(tables.done());
    EXPECT_EQ(tables.first().pcr_pid, kNoPcrPid);
    EXPECT_EQ(tables.first().video_pid, kVideoPid);
    EXPECT_EQ(tables.first().audio_pid, kAudioPid);
}

}  // namespace
}  // namespace ombrix::test
