/*
 * Builds the list of programs from one packet payload at a time. While the PAT is incomplete,
 * parse() takes program numbers and PMT PIDs from it; after that it matches each PMT to those
 * programs, fills in their streams and picks what to play. wants() and waitsForStart() answer from
 * the state that parse() advances, so they have to be asked anew for each packet. The PAT step
 * does not look at the PID, which leaves that check to wants().
 */
#include "pipeline/demux/program_tables.h"

#include "pipeline/core/log.h"

namespace ombrix {
namespace {

constexpr int kPatPid = 0;
constexpr std::uint8_t kPatTableId = 0;
constexpr std::uint8_t kPmtTableId = 2;
constexpr std::size_t kSectionHeaderBytes = 8;
constexpr std::size_t kMaxSectionLength = 1021;
constexpr std::size_t kCrcBytes = 4;
constexpr std::size_t kPatEntryBytes = 4;
constexpr std::size_t kPmtFixedBytes = 4;
constexpr std::size_t kStreamEntryBytes = 5;

int bigEndian16(ByteView bytes, std::size_t at) {
    return bytes[at] << 8 | bytes[at + 1];
}

/// Splits off that many bytes, or as many as there are.
ByteView take(ByteView& bytes, std::size_t count) {
    // Lengths in the tables come from the stream and may point past the payload; the minimum cuts
    // them off at its end, so callers need to check the size only where they index the result.
    const ByteView taken = bytes.first(std::min(count, bytes.size()));
    bytes = bytes.subspan(taken.size());
    return taken;
}

// The body is a view into the packet's payload and must not outlive it.
struct Section {
    int programNumber;  // of a PMT
    bool isFirst;
    bool isLast;
    ByteView body;  // between the header and the CRC
};

const char* faultOfHeader(ByteView section, std::uint8_t tableId) {
    if (section[0] != tableId) {
        return tableId == kPatTableId ? "Table ID not null!" : "Table ID not 2!";
    }
    if ((section[1] & 0xC0) != 0x80) return "Invalid syntax indicator!";
    if (section[1] & 0x0C) return "Section length invalid!";
    // The check above has ruled out the two bits over these ten, so the mask loses nothing; it
    // leaves 1022 and 1023 to be refused here.
    if ((bigEndian16(section, 1) & 0x3FFU) > kMaxSectionLength) return "Length is too large!";
    if (!(section[5] & 1)) return "No current tables!";
    return nullptr;
}

std::optional<Section> readSection(ByteView payload, std::uint8_t tableId) {
    // The first byte is read as the number of bytes before the section, so the payload must not be
    // empty. A number that runs past the end leaves no header, and the section is dropped below.
    take(payload, 1 + payload[0]);
    const ByteView header = take(payload, kSectionHeaderBytes);
    if (header.size() < kSectionHeaderBytes) return std::nullopt;
    if (const char* fault = faultOfHeader(header, tableId)) {
        logLine("mpeg_demux: %s", fault);
        return std::nullopt;
    }
    // The length field counts from the byte after itself, hence the 3. A length of 13 makes 16
    // bytes in all, and without the 12 of header and CRC the body has 4, one PAT entry. For a
    // length below 9 the maximum gives an empty body, where the unsigned subtraction would wrap
    // round.
    const std::size_t totalBytes = 3 + (bigEndian16(header, 1) & 0x3FF);
    const std::size_t frameBytes = kSectionHeaderBytes + kCrcBytes;
    return Section{bigEndian16(header, 3), header[6] == 0, header[6] == header[7],
                   take(payload, std::max(totalBytes, frameBytes) - frameBytes)};
}

const char* nameOfType(std::uint8_t type) {
    switch (type) {
    case STREAM_MPEG1_VIDEO: return "MPEG1 Video";
    case STREAM_MPEG2_VIDEO: return "MPEG2 Video";
    case STREAM_MPEG1_AUDIO: return "MPEG1 Audio";
    case STREAM_MPEG2_AUDIO: return "MPEG2 Audio";
    case STREAM_PRIVATE_SECTIONS: return "Private Sections";
    case STREAM_TELETEXT: return "Teletext/Subtitling";
    case STREAM_AAC_ADTS:
    case STREAM_AAC_LATM: return "AAC Audio";
    case STREAM_H264: return "h264 Video";
    case STREAM_AC3: return "AC3/DTS Audio";
    default: return "Other";
    }
}

/// Private data is taken for AC-3 unless a descriptor says otherwise (ETSI EN 300 468, 6.1).
stream_entry describePrivateData(int pid, ByteView descriptors) {
    constexpr std::uint8_t kRegistration = 0x05, kTeletext = 0x56, kSubtitling = 0x59, kDts = 0x73;
    constexpr std::array<std::uint8_t, 3> kDtsIdentifier = {'D', 'T', 'S'};

    stream_entry stream{pid, STREAM_AC3, descriptors.empty() ? "AC3/DTS Audio" : "AC3 Audio"};
    // A later descriptor that matches replaces the result of an earlier one. Each pass uses up at
    // least the two bytes of the head, so the loop ends even with empty descriptors.
    while (descriptors.size() >= 2) {
        const ByteView head = take(descriptors, 2);
        ByteView data = take(descriptors, head[1]);
        if (head[0] == kDts ||
            (head[0] == kRegistration && std::ranges::equal(take(data, 3), kDtsIdentifier))) {
            stream = {pid, STREAM_DTS, "DTS Audio"};
        } else if (head[0] == kTeletext) {
            stream = {pid, STREAM_TELETEXT, "Teletext"};
        } else if (head[0] == kSubtitling) {
            stream = {pid, STREAM_TELETEXT, nameOfType(STREAM_TELETEXT)};
        }
    }
    return stream;
}

void readStreams(stream_table& program, ByteView entries) {
    while (entries.size() >= kStreamEntryBytes) {
        const ByteView entry = take(entries, kStreamEntryBytes);
        // Taken for every type, even where they are not used, because the next entry begins after
        // them.
        const ByteView descriptors = take(entries, bigEndian16(entry, 3) & 0xFFF);
        const std::uint8_t type = entry[0];
        const int pid = bigEndian16(entry, 1) & 0x1FFF;
        logLine("mpeg_demux: Found new stream %d, type: 0x%x", program.count, type);
        const stream_entry stream = type == STREAM_PRIVATE_DATA
                                        ? describePrivateData(pid, descriptors)
                                        : stream_entry{pid, type, nameOfType(type)};
        logLine("mpeg_demux: %s on PID 0x%x", stream.name, pid);
        if (program.count == MAX_STREAMS) {
            logLine("mpeg_demux: MAX_STREAMS reached!");
        } else {
            program.streams[program.count++] = stream;
        }
    }
}

/// The last video stream and the first audio stream.
void chooseStreams(stream_table& program) {
    // Chosen afresh after each section, over all streams listed so far; 0 remains where none is
    // playable, which play() treats as no stream.
    program.video_pid = program.audio_pid = 0;
    for (const stream_entry& stream : program.listed()) {
        if (stream.isPlayableVideo()) program.video_pid = stream.pid;
        if (stream.isPlayableAudio() && program.audio_pid == 0) program.audio_pid = stream.pid;
    }
}

}  // namespace

bool ProgramTables::wants(int pid) const {
    if (!pat_done) return pid == kPatPid;
    return std::ranges::any_of(kept(), [pid](auto& program) { return program.pmt_pid == pid; });
}

bool ProgramTables::waitsForStart(int pid) const {
    if (!pat_done) return wait_pat;
    // One program on this PID that has had a section read ends the wait; for a PID that no kept
    // program uses the answer is true.
    return std::ranges::all_of(
        kept(), [pid](auto& program) { return program.pmt_pid != pid || program.waiting; });
}

int ProgramTables::parsedCount() const {
    // Repeats can raise the count before the first program's PMT has come. With 3 programs and the
    // second one's PMT read 3 times, this gives 2, not 3. The inner maximum keeps the upper bound
    // from falling below 0, which std::clamp does not allow.
    return done() ? pmt_count : std::clamp(pmt_count, 0, std::max(pat_count - 1, 0));
}

void ProgramTables::parse(int pid, ByteView payload) {
    pat_done ? parse_pmt(pid, payload) : parse_pat(payload);
}

void ProgramTables::parse_pat(ByteView payload) {
    auto section = readSection(payload, kPatTableId);
    if (!section) return;
    while (section->body.size() >= kPatEntryBytes) {
        const ByteView entry = take(section->body, kPatEntryBytes);
        const int number = bigEndian16(entry, 0);
        const int pid = bigEndian16(entry, 2) & 0x1FFF;
        logLine("mpeg_demux: Found program %d with PID 0x%x", number, pid);
        if (number == 0) continue;  // the network information table
        if (pat_count == MAX_PAT_ENTRIES) {
            logLine("mpeg_demux: MAX_PAT_ENTRIES reached!");
            continue;
        }
        programs[pat_count].program_number = number;
        programs[pat_count++].pmt_pid = pid;
    }
    wait_pat = false;
    // A PAT that lists no program to keep leaves this false, so that the next one is read as well.
    pat_done = section->isLast && pat_count > 0;
}

void ProgramTables::parse_pmt(int pid, ByteView payload) {
    const auto section = readSection(payload, kPmtTableId);
    if (!section || section->body.size() < kPmtFixedBytes) return;
    // Several programs may share a PMT PID, so the program number has to match too.
    for (stream_table& program : std::span(programs).first(pat_count)) {
        if (program.pmt_pid != pid || program.program_number != section->programNumber) continue;
        ByteView body = section->body;
        program.pcr_pid = bigEndian16(body, 0) & 0x1FFF;
        logLine("mpeg_demux: PCR on PID 0x%x", program.pcr_pid);
        // Skips the program's own descriptors: with a length of 6, the stream entries begin 10
        // bytes into the body.
        take(body, kPmtFixedBytes + (bigEndian16(body, 2) & 0xFFF));
        // A repeated PMT starts the list again instead of adding its streams twice, while later
        // sections of the same PMT add to it.
        if (section->isFirst) program.count = 0;
        readStreams(program, body);
        chooseStreams(program);
        program.waiting = false;
        if (!section->isLast) continue;
        ++pmt_count;
        // The count alone cannot tell whose PMTs were read, so done() also asks for this flag,
        // which stays set once the program that plays is complete.
        firstPmtDone |= &program == &first();
    }
}

}  // namespace ombrix
