/*
 * Writes transport stream packets byte by byte and moves the stamps in finished ones. Tables, PCRs
 * and PES units all pass through `packet`, which appends to the shared `bytes`; `pcr` then patches
 * the packet just added. The shift functions add 90 ticks per millisecond in place and keep 33
 * bits, so sums wrap and negative shifts work.
 */
#include "support/stream_builder.h"

#include "pipeline/demux/ts_packet.h"

namespace ombrix::test {
namespace {

constexpr std::size_t kMaxPayloadBytes = 184;

// Keeps the low byte of each value, so callers can pass `id >> 8, id` unmasked: 0x1234 gives 0x12,
// 0x34.
void append(Bytes& bytes, std::initializer_list<int> values) {
    for (const int value : values) bytes.push_back(static_cast<std::uint8_t>(value));
}

/// The whole 33-bit base, which `TsPacket::pcr` cuts to 32.
std::uint64_t readPcr(const std::uint8_t* field) {
    return std::uint64_t{field[0]} << 25 | field[1] << 17 | field[2] << 9 | field[3] << 1 |
           field[4] >> 7;
}

void writePcr(std::uint8_t* field, std::uint64_t ticks) {
    for (int i = 0; i < 4; ++i) field[i] = ticks >> (25 - 8 * i);
    // The base's lowest bit, six reserved bits, and the extension's top bit cleared; the field's
    // sixth byte stays as it was.
    field[4] = ticks << 7 | 0x7E;
}

void writePts(std::uint8_t* field, std::uint64_t ticks) {
    // Keeps the prefix, which differs between PTS and DTS, and the marker bit; bits 32 to 30 go
    // between them.
    field[0] = (field[0] & 0xF1) | (ticks >> 29 & 0x0E);
    field[1] = ticks >> 22;
    field[2] = ticks >> 14 | 1;
    field[3] = ticks >> 7;
    field[4] = ticks << 1 | 1;
}

std::uint64_t readPts(const std::uint8_t* field) {
    return (field[0] & 0x0EULL) << 29 | field[1] << 22 | field[2] >> 1 << 15 | field[3] << 7 |
           field[4] >> 1;
}

}  // namespace

StreamBuilder& StreamBuilder::packet(int pid, bool startsUnit, const Bytes& payload) {
    // An adaptation field fills what the payload leaves of 184 bytes, so the payload must not
    // exceed them. After 100 bytes it takes 84: a length of 83, a flags byte and 82 of 0xFF. After
    // 183 it is the length byte alone, 0.
    const int stuffing = static_cast<int>(kMaxPayloadBytes - payload.size());
    append(bytes, {kSyncByte, startsUnit << 6 | pid >> 8, pid,
                   (stuffing > 0) << 5 | !payload.empty() << 4});
    if (stuffing > 0) append(bytes, {stuffing - 1});
    if (stuffing > 1) append(bytes, {0});
    bytes.insert(bytes.end(), std::max(stuffing - 2, 0), 0xFF);
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    return *this;
}

StreamBuilder& StreamBuilder::section(int pid, int tableId, int id, int number, int lastNumber,
                                      Bytes body) {
    // Counts what follows the length: five header bytes, the body and four of CRC. With the
    // pointer byte and the three bytes before, up to 171 bytes of body fit.
    const int length = static_cast<int>(body.size()) + 9;
    Bytes payload;
    append(payload,
           {0, tableId, 0xB0 | length >> 8, length, id >> 8, id, 0xC1, number, lastNumber});
    payload.insert(payload.end(), body.begin(), body.end());
    payload.resize(kMaxPayloadBytes, 0xFF);  // the CRC, which nobody checks, and stuffing
    return packet(pid, true, payload);
}

StreamBuilder& StreamBuilder::pat(const std::vector<Program>& programs, int number,
                                  int lastSection) {
    Bytes body;
    for (const auto& [id, pid] : programs) append(body, {id >> 8, id, 0xE0 | pid >> 8, pid});
    return section(0, 0, 1, number, lastSection, body);
}

StreamBuilder& StreamBuilder::pmt(Program program, int pcrPid, const std::vector<Stream>& streams) {
    Bytes body;
    append(body, {0xE0 | pcrPid >> 8, pcrPid, 0xF0, 0});
    for (const auto& [type, pid, descriptors] : streams) {
        append(body, {type, 0xE0 | pid >> 8, pid, 0xF0, static_cast<int>(descriptors.size())});
        body.insert(body.end(), descriptors.begin(), descriptors.end());
    }
    return section(program.pmtPid, 2, program.number, 0, 0, body);
}

StreamBuilder& StreamBuilder::pcr(int pid, std::int64_t ms) {
    packet(pid, false, {});
    // Without a payload, the adaptation field fills the packet. This flag announces the PCR, which
    // overwrites stuffing from byte 6 on.
    last(5) = 0x10;
    writePcr(&last(6), ms * 90);
    return *this;
}

StreamBuilder& StreamBuilder::pes(int pid, std::optional<std::int64_t> ptsMs, const Bytes& data) {
    Bytes whole = {0, 0, 1, 0xE0, 0, 0, 0x80};
    if (ptsMs) {
        append(whole, {0x80, 5, 0x21, 0, 0, 0, 0});
        writePts(&whole[9], *ptsMs * 90);
    } else {
        append(whole, {0, 0});
    }
    whole.insert(whole.end(), data.begin(), data.end());
    for (std::size_t at = 0; at < whole.size(); at += kMaxPayloadBytes) {
        const std::size_t end = std::min(at + kMaxPayloadBytes, whole.size());
        packet(pid, at == 0, Bytes(whole.begin() + at, whole.begin() + end));
    }
    return *this;
}

void shiftStamps(std::span<std::uint8_t> packets, std::int64_t ms) {
    shiftUnitStamps(packets, ms);
    if (hasRtpHeader(packets)) packets = packets.subspan(kRtpHeaderBytes);
    for (; packets.size() >= kPacketBytes; packets = packets.subspan(kPacketBytes)) {
        shiftPcr(packets, ms);
    }
}

void shiftUnitStamps(std::span<std::uint8_t> packets, std::int64_t ms) {
    if (hasRtpHeader(packets)) packets = packets.subspan(kRtpHeaderBytes);
    for (; packets.size() >= kPacketBytes; packets = packets.subspan(kPacketBytes)) {
        const TsPacket packet{packets.first<kPacketBytes>()};
        if (!packet.startsUnit() || !parsePesStart(packet.payload())) continue;
        std::uint8_t* const header = &packets[kPacketBytes - packet.payload().size()];
        // One flag stands for a PTS, the next for a DTS: 0xC0 gives two fields, at bytes 9 and 14.
        const int stamps = (header[7] >> 7) + (header[7] >> 6 & 1);
        for (std::uint8_t* field = header + 9; field < header + 9 + 5 * stamps; field += 5) {
            writePts(field, readPts(field) + ms * 90);
        }
    }
}

void shiftPcr(std::span<std::uint8_t> packet, std::int64_t ms) {
    // The stamp is read again from the bytes, since `pcr` lacks the top bit that a sum may carry
    // into.
    if (TsPacket{packet.first<kPacketBytes>()}.pcr()) {
        writePcr(&packet[6], readPcr(&packet[6]) + ms * 90);
    }
}

}  // namespace ombrix::test
