#pragma once

#include <array>

#include "pipeline/demux/ts_packet.h"
#include "pipeline/stream_table.h"

namespace ombrix {

/// Reads the PAT and then the PMTs (ISO/IEC 13818-1, 2.4.4), each section as far as its first
/// packet goes, and chooses the streams to play.
class ProgramTables {
public:
    /// Whether packets on that PID are of use now.
    bool wants(int pid) const;

    /// Whether such a packet is of use only when a section begins in it.
    bool waitsForStart(int pid) const;

    /// Reads the payload of a wanted packet.
    void parse(int pid, ByteView payload);

    /// The programs kept from the PAT; 0 until that is complete.
    int programCount() const { return pat_done ? pat_count : 0; }

    /// The PMTs read, repeats included. It stays below programCount() until the tables are done.
    int parsedCount() const;

    bool done() const { return pat_done && firstPmtDone && pmt_count >= pat_count; }

    /// The program that plays.
    stream_table& first() { return programs[0]; }

private:
    std::span<const stream_table> kept() const { return std::span(programs).first(pat_count); }
    void parse_pat(ByteView payload);
    void parse_pmt(int pid, ByteView payload);

    std::array<stream_table, MAX_PAT_ENTRIES> programs;
    int pat_count = 0;
    int pmt_count = 0;
    bool wait_pat = true;
    bool pat_done = false;
    bool firstPmtDone = false;
};

}  // namespace ombrix
