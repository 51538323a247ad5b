/*
 * Picks time stamps and payload out of raw transport packets and PES headers. Length fields are
 * checked against the room before anything behind them is read, and a failed check gives none or
 * an empty view.
 */
#include "pipeline/demux/ts_packet.h"

namespace ombrix {
namespace {

constexpr std::uint8_t kHasAdaptationField = 0x20;
constexpr std::uint8_t kHasPayload = 0x10;
constexpr std::size_t kPcrFieldBytes = 7;  // the flags and the PCR
// What 188 bytes leave after the four header bytes and the length byte.
constexpr std::size_t kMaxAdaptationBytes = 183;
constexpr std::size_t kPesFixedBytes = 9;
constexpr std::size_t kPtsBytes = 5;

}  // namespace

std::optional<std::uint32_t> TsPacket::pcr() const {
    const bool hasRoom = bytes[4] >= kPcrFieldBytes && bytes[4] <= kMaxAdaptationBytes;
    if (!(bytes[3] & kHasAdaptationField) || !hasRoom || !(bytes[5] & 0x10)) return std::nullopt;
    // The base has 33 bits; its top one falls off the left shift by 25.
    return std::uint32_t{bytes[6]} << 25 | bytes[7] << 17 | bytes[8] << 9 | bytes[9] << 1 |
           bytes[10] >> 7;
}

ByteView TsPacket::payload() const {
    if (!(bytes[3] & kHasPayload)) return {};
    if (!(bytes[3] & kHasAdaptationField)) return bytes.subspan(4);
    // A length of 182 leaves one payload byte; 183 fills the packet.
    return bytes[4] < kMaxAdaptationBytes ? bytes.subspan(5 + bytes[4]) : ByteView();
}

std::optional<PesStart> parsePesStart(ByteView payload) {
    if (payload.size() < kPesFixedBytes || payload[0] != 0 || payload[1] != 0 || payload[2] != 1) {
        return std::nullopt;
    }
    const std::size_t optionalBytes = payload[8];
    if (kPesFixedBytes + optionalBytes > payload.size()) return std::nullopt;

    PesStart start{.scrambling = payload[6] & 0x30,
                   .data = payload.subspan(kPesFixedBytes + optionalBytes)};
    if (payload[7] & 0x80 && optionalBytes >= kPtsBytes) {
        const ByteView stamp = payload.subspan(kPesFixedBytes);
        // The masks and the last shift drop the marker bits, and 0x06 leaves out bit 32 of the
        // stamp.
        start.pts = std::uint32_t{stamp[0] & 0x06U} << 29 | stamp[1] << 22 |
                    (stamp[2] & 0xFE) << 14 | stamp[3] << 7 | stamp[4] >> 1;
    }
    return start;
}

}  // namespace ombrix
