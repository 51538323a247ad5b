#pragma once

#include <optional>

#include "support/files.h"

namespace ombrix::test {

/// Builds a transport stream by hand, a table or a PES packet at a time.
class StreamBuilder {
public:
    struct Program {
        int number;
        int pmtPid;
    };

    struct Stream {
        int type;
        int pid;
        Bytes descriptors;
    };

    StreamBuilder& pat(const std::vector<Program>& programs, int section = 0, int lastSection = 0);
    StreamBuilder& pmt(Program program, int pcrPid, const std::vector<Stream>& streams);

    /// Times are in milliseconds, and wrap as the stamps do.
    StreamBuilder& pcr(int pid, std::int64_t ms);
    StreamBuilder& pes(int pid, std::optional<std::int64_t> ptsMs, const Bytes& data);

    /// One packet, filled up with stuffing in its adaptation field.
    StreamBuilder& packet(int pid, bool startsUnit, const Bytes& payload);

    /// A byte of the packet added last, to damage it.
    std::uint8_t& last(std::size_t offset) { return bytes[bytes.size() - 188 + offset]; }

    Bytes bytes;

private:
    StreamBuilder& section(int pid, int tableId, int id, int number, int lastNumber, Bytes body);
};

/// Adds to every PCR, PTS and DTS in whole packets, which may follow an RTP header.
void shiftStamps(std::span<std::uint8_t> packets, std::int64_t ms);

/// Adds to every PTS and DTS in whole packets, and to no PCR.
void shiftUnitStamps(std::span<std::uint8_t> packets, std::int64_t ms);

/// Adds to the PCR of the packet that starts there, and to nothing else.
void shiftPcr(std::span<std::uint8_t> packet, std::int64_t ms);

}  // namespace ombrix::test
