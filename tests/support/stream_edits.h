#pragma once

#include "pipeline/demux/ts_packet.h"
#include "support/files.h"

// Edits that make of a clean transport stream one that a recorder or a multiplexer spoiled. The
// stream is one of whole packets, as in a file; a place in it is the offset of a packet, and a time
// is in milliseconds of the stream's own clock, after its first PCR. Shift stamps from a place on
// with `shiftStamps` or `shiftUnitStamps` on the rest of the stream, and one PCR with `shiftPcr`.

namespace ombrix::test {

/// Where the first packet begins whose PCR comes at least `ms` after the stream's first one; the
/// stream's end if none does.
std::size_t pcrPacketAt(ByteView stream, std::int64_t ms);

/// Where the packet begins that is due `ms` after the PCR at `pcrPacket`, by the pace of the PCRs
/// around it, as a sender times it; the stream's end if no PCR comes so late.
std::size_t packetAfterPcr(ByteView stream, std::size_t pcrPacket, std::int64_t ms);

/// Where the last packet with a PCR before `end` begins; `end` if there is none.
std::size_t lastPcrPacketBefore(ByteView stream, std::size_t end);

/// Where the first packet of a PMT that the stream's PAT names begins; the stream's end if none.
std::size_t firstPmtPacket(ByteView stream);

/// From the first PCR `atMs` after the stream's first on, every PCR, PTS and DTS moves by `jumpMs`,
/// and that PCR by `firstPcrOffMs` more: a jump, whose first PCR may be damaged too.
void jumpAt(std::span<std::uint8_t> stream, std::int64_t atMs, std::int64_t jumpMs,
            std::int64_t firstPcrOffMs = 0);

/// Removes the packets of the PAT, and of the PMTs that it names, which begin before `end`.
void removeTables(Bytes& stream, std::size_t end);

/// Sets the PCR PID of every PMT to 0x1FFF, which names none, and writes its CRC anew.
void clearPcrPid(std::span<std::uint8_t> stream);

}  // namespace ombrix::test
