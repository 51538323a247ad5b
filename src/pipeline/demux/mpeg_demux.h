#pragma once

#include <array>
#include <deque>

#include "pipeline/decode/decoder.h"
#include "pipeline/demux/program_tables.h"
#include "pipeline/demux/timeline.h"

namespace ombrix {

/// Splits a stream for one video and one audio decoder, which it owns. Source thread only.
class Splitter {
public:
    virtual ~Splitter() = default;

    /// Returns how many bytes at the end of the block did not make a whole packet.
    virtual std::size_t feed(ByteView block) = 0;

protected:
    Decoder::Ptr audio;
    Decoder::Ptr video;  // ends first
};

/// How much of its input a demultiplexer could use, for telling whether it is a stream at all.
struct InputSeen {
    std::uint64_t bytes = 0;
    /// Packets whose sync byte is followed, one packet later, by the next one's, or by the end
    /// of the block they came in.
    std::uint64_t packetsInStep = 0;
    /// The first program's tables are known.
    bool tables = false;
};

/// Plays the first program of an MPEG transport stream and slaves the clock to its PCR.
class mpeg_demux : public Splitter {
public:
    /// In file mode feed() waits for the clock and for room in the decoders, until `stop`.
    mpeg_demux(const PipelineContext& context, bool fileMode, std::stop_token stop);
    ~mpeg_demux() override;

    std::size_t feed(ByteView block) override;

    /// The stream has ended: waits until its last picture and sample are played, or until `stop`.
    void playOut();

    InputSeen seen() const { return {inputBytes, packetsInStep, tables.done()}; }

private:
    void readTables(const TsPacket& packet);
    void holdUntilTables(const TsPacket& packet);
    void startClockAtHeldPcrs();
    bool isPacedByUnits();
    void play(const TsPacket& packet);
    void followWantedPids();
    void replace(Decoder::Ptr& decoder, const stream_entry& stream);
    void checkEvilProgram();
    ByteView parse_ts_header(const TsPacket& packet, bool waiting);
    void takePcr(const TsPacket& packet);
    std::optional<pes_packet> parsePes(const TsPacket& packet, bool waiting, bool& startPassed);
    void parse_audio_pes(const TsPacket& packet);
    void parse_video_pes(const TsPacket& packet);

    const PipelineContext context;
    const bool file_mode;
    const std::stop_token stop;

    ProgramTables tables;
    std::deque<std::array<std::uint8_t, kPacketBytes>> heldPackets;  // a file's, until the tables
    bool playingHeld = false;  // a file's packets that came before the tables, now they are known
    Timeline timeline;
    std::uint64_t pcr_count = 0;
    std::uint64_t inputBytes = 0;
    std::uint64_t packetsInStep = 0;
    int current_video_pid = 0;
    int current_audio_pid = 0;
    bool video_waiting = false;     // for a timed PES start that passes the start test
    bool audio_waiting = false;     // for a timed PES start that the decoder takes
    bool videoStartPassed = false;  // the decoder has the start of the PES packet now coming
    bool audioStartPassed = false;
    bool (*video_start_test)(ByteView payload);
};

}  // namespace ombrix
