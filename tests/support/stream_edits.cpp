/*
 * Finds packets by clock or by table, and edits streams at such places. The searches return
 * offsets, with the end of the searched range for "not found", and compare PCRs as unsigned 32-bit
 * differences. The table edits first learn the PMTs' PIDs from the PAT, then walk the stream
 * again. `removeTables` shortens the stream, so offsets found before it no longer hold; the other
 * edits work in place.
 */
#include "support/stream_edits.h"

#include <algorithm>
#include <stdexcept>

#include "support/stream_builder.h"

namespace ombrix::test {
namespace {

constexpr int kPatPid = 0;
constexpr std::uint8_t kPmtTableId = 2;
constexpr std::size_t kCrcBytes = 4;
constexpr std::int64_t kTicksPerMs = 90;

TsPacket packetAt(ByteView stream, std::size_t at) {
    return TsPacket{stream.subspan(at).first<kPacketBytes>()};
}

/// Calls `visit(offset, packet)` for every whole packet.
template <typename Visit>
void forEachPacket(ByteView stream, Visit visit) {
    // The walk cannot be stopped: a `return` in a visitor skips just that packet, so searches must
    // guard their first find themselves. A partial packet at the end is not visited.
    for (std::size_t at = 0; at + kPacketBytes <= stream.size(); at += kPacketBytes) {
        visit(at, packetAt(stream, at));
    }
}

/// Where the section that begins in a packet lies, as far as the packet goes: empty if none does.
std::pair<std::size_t, std::size_t> sectionIn(ByteView stream, std::size_t at) {
    const TsPacket packet = packetAt(stream, at);
    const ByteView payload = packet.payload();
    // The payload's first byte tells how many bytes to skip before the section. With a pointer of
    // 0 and a payload of 184 bytes, the section begins at `at + 5` and 183 bytes of it can be
    // seen.
    if (!packet.startsUnit() || payload.empty() || 1U + payload[0] >= payload.size()) return {};
    return {at + (payload.data() - packet.bytes.data()) + 1 + payload[0],
            payload.size() - 1 - payload[0]};
}

std::size_t sectionBytes(ByteView section) {
    // The 12-bit length leaves out the three bytes up to its own end. Callers check the size
    // first.
    return 3 + ((section[1] & 0x0F) << 8 | section[2]);
}

/// The PIDs of the PMTs that the stream's first PAT names.
std::vector<int> pmtPidsOf(ByteView stream) {
    std::vector<int> pids;
    forEachPacket(stream, [&](std::size_t at, TsPacket packet) {
        if (packet.pid() != kPatPid || !pids.empty()) return;
        const auto [offset, size] = sectionIn(stream, at);
        const ByteView section = stream.subspan(offset, size);
        if (section.size() < 8 || sectionBytes(section) > section.size()) return;
        // Entries lie between the eight header bytes and the CRC: a section of 16 bytes has one,
        // at 8, as 12 + 4 + 4 is past its end. Number 0 gives the network PID, not a PMT.
        for (std::size_t entry = 8; entry + 4 + kCrcBytes <= sectionBytes(section); entry += 4) {
            const int number = section[entry] << 8 | section[entry + 1];
            if (number != 0) pids.push_back((section[entry + 2] & 0x1F) << 8 | section[entry + 3]);
        }
    });
    return pids;
}

/// The CRC of tables (ISO/IEC 13818-1, annex A): a whole section's comes out as 0.
std::uint32_t crcOf(ByteView bytes) {
    std::uint32_t crc = 0xFFFFFFFF;
    for (const std::uint8_t byte : bytes) {
        crc ^= std::uint32_t{byte} << 24;
        for (int bit = 0; bit < 8; ++bit) crc = crc << 1 ^ (crc & 0x80000000 ? 0x04C11DB7 : 0);
    }
    return crc;
}

}  // namespace

std::size_t pcrPacketAt(ByteView stream, std::int64_t ms) {
    std::optional<std::uint32_t> first;
    std::size_t found = stream.size();
    forEachPacket(stream, [&](std::size_t at, TsPacket packet) {
        const auto pcr = packet.pcr();
        if (!pcr || found != stream.size()) return;
        // The first PCR is compared too, so 0 ms finds it. One behind it would count as almost
        // 2^32 ticks later and match at once.
        if (!first) first = pcr;
        // In 32 bits, which hold half a day: across a wrap too.
        if (std::uint32_t(*pcr - *first) >= ms * kTicksPerMs) found = at;
    });
    return found;
}

std::size_t packetAfterPcr(ByteView stream, std::size_t pcrPacket, std::int64_t ms) {
    const std::uint32_t from = packetAt(stream, pcrPacket).pcr().value();
    const std::int64_t due = ms * kTicksPerMs;
    std::size_t before = pcrPacket;
    std::int64_t beforeTicks = 0;
    for (std::size_t at = pcrPacket; at + kPacketBytes <= stream.size(); at += kPacketBytes) {
        const auto pcr = packetAt(stream, at).pcr();
        if (!pcr) continue;
        const std::int64_t ticks = std::uint32_t(*pcr - from);
        if (ticks > due) {
            // Spreads the packets evenly between the two PCRs. If they are 3600 ticks and 100
            // packets apart, 10 ms is 900 ticks and gives packet 25. Multiplying by the packet
            // size after the division keeps the result on a packet's start. A PCR exactly at `due`
            // became `before`, so its own packet is returned.
            const auto packets = static_cast<std::int64_t>(at - before) / kPacketBytes;
            return before + (due - beforeTicks) * packets / (ticks - beforeTicks) * kPacketBytes;
        }
        before = at;
        beforeTicks = ticks;
    }
    return stream.size();
}

std::size_t lastPcrPacketBefore(ByteView stream, std::size_t end) {
    std::size_t found = end;
    forEachPacket(stream.first(end), [&](std::size_t at, TsPacket packet) {
        if (packet.pcr()) found = at;
    });
    return found;
}

std::size_t firstPmtPacket(ByteView stream) {
    const std::vector<int> pmts = pmtPidsOf(stream);
    std::size_t found = stream.size();
    forEachPacket(stream, [&](std::size_t at, TsPacket packet) {
        if (found == stream.size() && std::ranges::count(pmts, packet.pid()) > 0) found = at;
    });
    return found;
}

void jumpAt(std::span<std::uint8_t> stream, std::int64_t atMs, std::int64_t jumpMs,
            std::int64_t firstPcrOffMs) {
    // Sought before any stamp moves, as the shift changes the PCRs compared. With a jump of 5000
    // and 200 off, this PCR moves by 5200 ms, later ones by 5000.
    const std::size_t at = pcrPacketAt(stream, atMs);
    shiftStamps(stream.subspan(at), jumpMs);
    shiftPcr(stream.subspan(at), firstPcrOffMs);
}

void removeTables(Bytes& stream, std::size_t end) {
    std::vector<int> tables = pmtPidsOf(stream);
    tables.push_back(kPatPid);
    // Collected apart, so that `at` still means an offset in the old stream when compared with
    // `end`.
    Bytes kept;
    forEachPacket(stream, [&](std::size_t at, TsPacket packet) {
        if (at < end && std::ranges::count(tables, packet.pid()) > 0) return;
        kept.insert(kept.end(), packet.bytes.begin(), packet.bytes.end());
    });
    stream = std::move(kept);
}

void clearPcrPid(std::span<std::uint8_t> stream) {
    const std::vector<int> pmts = pmtPidsOf(stream);
    forEachPacket(stream, [&](std::size_t at, TsPacket packet) {
        if (std::ranges::count(pmts, packet.pid()) == 0) return;
        const auto [offset, size] = sectionIn(stream, at);
        const std::span<std::uint8_t> section = stream.subspan(offset, size);
        if (section.size() < 12 || section[0] != kPmtTableId) return;
        const std::size_t bytes = sectionBytes(section);
        if (bytes > section.size()) throw std::invalid_argument("a PMT over several packets");
        section[8] = 0xFF;  // the reserved bits and the PID's top ones
        section[9] = 0xFF;
        // Taken after the PID is overwritten, over all but the CRC itself, and stored highest byte
        // first, so that the whole section's comes out as 0 again.
        const std::uint32_t crc = crcOf(section.first(bytes - kCrcBytes));
        for (std::size_t i = 0; i < kCrcBytes; ++i) {
            section[bytes - kCrcBytes + i] = crc >> (24 - 8 * i);
        }
    });
}

}  // namespace ombrix::test
