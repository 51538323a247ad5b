#include "pipeline/demux/mpeg_demux.h"

#include <utility>

#include "pipeline/core/log.h"
#include "pipeline/demux/decoder_choice.h"

namespace ombrix {
namespace {

constexpr std::uint64_t kPcrsBeforeEvilMode = 25;

// A program without PCRs names the null packets' PID as its PCR PID (ISO/IEC 13818-1, 2.4.4.9).
constexpr int kNoPcrPid = 0x1FFF;

// Two seconds of a 16 Mbit/s stream: a stream repeats its tables much more often than that.
constexpr std::size_t kMaxHeldPackets = (4 << 20) / kPacketBytes;

bool accept_any_start(ByteView) {
    return true;
}

bool is_sequence_header_start(ByteView payload) {
    constexpr std::array<std::uint8_t, 4> kCode = {0, 0, 1, 0xB3};
    return payload.size() >= kCode.size() && std::ranges::equal(payload.first<4>(), kCode);
}

}  // namespace

mpeg_demux::mpeg_demux(const PipelineContext& context, bool fileMode, std::stop_token stop)
    : context(context),
      file_mode(fileMode),
      stop(std::move(stop)),
      video_start_test(accept_any_start) {
    context.timer.setFileMode(fileMode);
}

mpeg_demux::~mpeg_demux() {
    context.observer.UpdatePrograms(nullptr, 0, 0);
    context.timer.reset();
}

std::size_t mpeg_demux::feed(ByteView block) {
    inputBytes += block.size();  // less what is left over, and so given again
    while (block.size() >= kPacketBytes) {
        if (block[0] != kSyncByte) {
            block = block.subspan(hasRtpHeader(block) ? kRtpHeaderBytes : 1);
            continue;
        }
        if (block.size() == kPacketBytes || block[kPacketBytes] == kSyncByte) ++packetsInStep;
        const TsPacket packet{block.first<kPacketBytes>()};
        block = block.subspan(kPacketBytes);
        if (tables.done()) {
            play(packet);
        } else {
            readTables(packet);
            if (file_mode) holdUntilTables(packet);
        }
    }
    inputBytes -= block.size();
    return block.size();
}

// A file is not tuned into: its first pictures count, even when its tables come after them.
void mpeg_demux::holdUntilTables(const TsPacket& packet) {
    heldPackets.emplace_back();
    std::ranges::copy(packet.bytes, heldPackets.back().begin());
    if (heldPackets.size() > kMaxHeldPackets) heldPackets.pop_front();
    if (!tables.done()) return;
    // The packets held were read long ago and are no new stream time: the clock does not follow
    // their PCRs, which would hold the reader back for as long as they last, but starts at the
    // last of them. Their units are decoded at once, and those still due are shown, so that the
    // picture starts with the first one that can be.
    startClockAtHeldPcrs();
    playingHeld = true;
    for (const auto& bytes : std::exchange(heldPackets, {})) play(TsPacket{bytes});
    playingHeld = false;
}

void mpeg_demux::startClockAtHeldPcrs() {
    // As the timeline will map them once it has played them: a damaged PCR among them is told by
    // the PCRs and units around it, as it is later on.
    Timeline trial = timeline;
    std::optional<StreamTime> last;
    const stream_table& program = tables.first();
    for (const auto& bytes : heldPackets) {
        const TsPacket packet{bytes};
        if (packet.hasError()) continue;
        const auto ticks = packet.pcr();
        if (ticks && packet.pid() == program.pcr_pid) {
            const auto pcr = trial.mapPcr(*ticks, std::nullopt);
            if (pcr && !packet.isDiscontinuous()) last = pcr;
        }
        const bool isVideo = packet.pid() == program.video_pid;
        if (!packet.startsUnit() || (!isVideo && packet.pid() != program.audio_pid)) continue;
        if (const auto start = parsePesStart(packet.payload()); start && start->pts) {
            const StreamTime time =
                trial.mapPts(*start->pts, isVideo ? Timeline::Unit::Video : Timeline::Unit::Audio);
            if (time != kNoTime && isPacedByUnits()) last = time;
        }
    }
    if (last) context.timer.sync_pcr(*last, stop);
}

/// A file without PCRs is paced by its units' times instead, which also set the clock.
bool mpeg_demux::isPacedByUnits() {
    return file_mode && tables.first().pcr_pid == kNoPcrPid;
}

void mpeg_demux::playOut() {
    for (Decoder* decoder : {video.get(), audio.get()}) {
        if (decoder) decoder->fifo.finish();
    }
    for (Decoder* decoder : {video.get(), audio.get()}) {
        if (decoder) decoder->fifo.waitForStop(stop);
    }
}

void mpeg_demux::readTables(const TsPacket& packet) {
    if (!tables.wants(packet.pid())) return;
    const ByteView payload = parse_ts_header(packet, tables.waitsForStart(packet.pid()));
    if (payload.empty()) return;
    tables.parse(packet.pid(), payload);
    if (const int programs = tables.programCount()) {
        context.observer.UpdatePrograms(&tables.first(), programs, tables.parsedCount());
    }
}

void mpeg_demux::play(const TsPacket& packet) {
    followWantedPids();
    const int pid = packet.pid();
    if (pid == 0) return;  // also stands for "no stream"
    if (pid == current_video_pid) {
        parse_video_pes(packet);
    } else if (pid == current_audio_pid) {
        parse_audio_pes(packet);
    } else if (pid == tables.first().pcr_pid) {
        parse_ts_header(packet, false);
    }
    if (video_waiting && pcr_count > kPcrsBeforeEvilMode) checkEvilProgram();
}

void mpeg_demux::followWantedPids() {
    const stream_table& program = tables.first();
    const auto newStream = [&](int wantedPid, int currentPid) {
        return wantedPid == currentPid ? nullptr : program.find(wantedPid);
    };
    if (const stream_entry* stream = newStream(program.video_pid, current_video_pid)) {
        current_video_pid = stream->pid;
        video_waiting = true;
        videoStartPassed = false;
        video_start_test =
            stream->type == STREAM_H264 ? accept_any_start : is_sequence_header_start;
        replace(video, *stream);
    }
    if (const stream_entry* stream = newStream(program.audio_pid, current_audio_pid)) {
        current_audio_pid = stream->pid;
        audio_waiting = true;
        audioStartPassed = false;
        replace(audio, *stream);
    }
}

void mpeg_demux::replace(Decoder::Ptr& decoder, const stream_entry& stream) {
    context.observer.UpdatePrograms(nullptr, tables.programCount(), tables.parsedCount());
    decoder.reset();  // first: the two must not share the output
    decoder = createDecoder(stream, context, file_mode);
}

// Some programs list a video stream that they never send; the real one carries the PCR.
void mpeg_demux::checkEvilProgram() {
    stream_table& program = tables.first();
    const stream_entry* carrier = program.find(program.pcr_pid);
    if (!carrier || !carrier->isPlayableVideo() || program.video_pid == carrier->pid) return;
    logLine("mpeg_demux: Evil program mode activated, set video PID to 0x%x", carrier->pid);
    program.video_pid = carrier->pid;
}

/// Takes the packet's PCR and returns its payload, which is empty when there is none to use.
ByteView mpeg_demux::parse_ts_header(const TsPacket& packet, bool waiting) {
    if (packet.hasError()) {
        logLine("mpeg_demux: Error in packet!");
        return {};
    }
    if (waiting && !packet.startsUnit()) return {};
    if (tables.done() && packet.pid() == tables.first().pcr_pid) takePcr(packet);
    return packet.payload();
}

void mpeg_demux::takePcr(const TsPacket& packet) {
    const auto ticks = packet.pcr();
    if (!ticks) return;
    const auto pcr =
        timeline.mapPcr(*ticks, file_mode ? std::nullopt : context.timer.expectedPcr());
    if (!pcr || packet.isDiscontinuous()) return;
    ++pcr_count;
    if (!playingHeld) context.timer.sync_pcr(*pcr, stop);
}

std::optional<pes_packet> mpeg_demux::parsePes(const TsPacket& packet, bool waiting,
                                               bool& startPassed) {
    const ByteView payload = parse_ts_header(packet, waiting);
    if (!packet.startsUnit()) {
        if (payload.empty() || !startPassed) return std::nullopt;
        return pes_packet{.data = payload};
    }
    // The rest of a PES packet whose start is dropped is dropped too, so as not to spoil the unit
    // before it.
    startPassed = false;
    if (payload.empty()) return std::nullopt;
    const auto start = parsePesStart(payload);
    if (!start) return std::nullopt;
    if (start->scrambling && packet.pid() == current_video_pid) {
        logLine("mpeg_demux: PES Scrambling: 0x%x", start->scrambling);
    }
    const auto unit =
        packet.pid() == current_video_pid ? Timeline::Unit::Video : Timeline::Unit::Audio;
    const StreamTime pts =
        start->pts ? timeline.mapPts(*start->pts, unit,
                                     file_mode ? std::nullopt : context.timer.expectedPcr())
                   : kNoTime;
    if (pts != kNoTime && isPacedByUnits() && !playingHeld) context.timer.sync_pcr(pts, stop);
    if (waiting && pts == kNoTime) return std::nullopt;
    startPassed = true;
    return pes_packet{true, pts, start->data};
}

void mpeg_demux::parse_audio_pes(const TsPacket& packet) {
    const auto chunk = parsePes(packet, audio_waiting, audioStartPassed);
    if (chunk && audio && audio->put(*chunk, stop)) audio_waiting = false;
}

void mpeg_demux::parse_video_pes(const TsPacket& packet) {
    auto chunk = parsePes(packet, video_waiting, videoStartPassed);
    if (!chunk) return;
    if (video_waiting) {
        ByteView& data = chunk->data;
        const bool hasLongStartCode = data.size() >= 4 && data[2] == 0 && data[3] == 1;
        if (hasLongStartCode) data = data.subspan(1);
        videoStartPassed = video_start_test(data);
        if (!videoStartPassed) return;
        video_waiting = false;
    }
    if (!video) return logLine("mpeg_demux: No video decoder connected!");
    video->put(*chunk, stop);
}

}  // namespace ombrix
