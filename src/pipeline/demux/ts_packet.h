#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace ombrix {

using ByteView = std::span<const std::uint8_t>;

inline constexpr std::uint8_t kSyncByte = 0x47;
inline constexpr std::size_t kPacketBytes = 188;
inline constexpr std::size_t kRtpHeaderBytes = 12;

/// Whether the bytes begin with an RTP header in front of a transport packet.
inline bool hasRtpHeader(ByteView bytes) {
    return bytes.size() > kRtpHeaderBytes && bytes[0] != kSyncByte &&
           bytes[kRtpHeaderBytes] == kSyncByte;
}

/// A view of one transport packet (ISO/IEC 13818-1, 2.4.3.2).
struct TsPacket {
    std::span<const std::uint8_t, kPacketBytes> bytes;

    int pid() const { return (bytes[1] & 0x1F) << 8 | bytes[2]; }
    bool hasError() const { return bytes[1] & 0x80; }
    bool startsUnit() const { return bytes[1] & 0x40; }

    /// The low 32 bits of the PCR's 90 kHz base.
    std::optional<std::uint32_t> pcr() const;

    /// Of a packet with a PCR: whether the time stamps may jump here.
    bool isDiscontinuous() const { return bytes[5] & 0x80; }

    /// Empty when there is none.
    ByteView payload() const;
};

/// The beginning of a PES packet (ISO/IEC 13818-1, 2.4.3.6).
struct PesStart {
    int scrambling = 0;                // the two control bits, in their place
    std::optional<std::uint32_t> pts;  // its low 32 bits
    ByteView data;
};

/// None unless the payload holds a whole PES header.
std::optional<PesStart> parsePesStart(ByteView payload);

}  // namespace ombrix
