#include "pipeline/source/source.h"

namespace ombrix {
namespace {

// A stream repeats its program tables several times a second (ETSI TR 101 290, 5.2.1, counts a
// PAT or PMT more than 0.5 s after the last as an error). 4 MiB is two seconds of a 16 Mbit/s
// stream, and as much as the demultiplexer keeps of a file while it waits for them.
constexpr std::uint64_t kBytesWithoutTablesMax = 4 << 20;

}  // namespace

std::optional<SourceFault> judgeStream(const InputSeen& seen, bool ended) {
    if (seen.tables) return SourceFault::None;
    if (!ended && seen.bytes < kBytesWithoutTablesMax) return std::nullopt;
    // In a stream nearly every packet is in step with the next; in other bytes a sync byte value
    // comes once in 256 or so, and the one 188 bytes after it is just as rare.
    const bool packets = seen.packetsInStep * kPacketBytes * 2 >= seen.bytes && seen.bytes > 0;
    return packets ? SourceFault::NoProgram : SourceFault::NotTransportStream;
}

}  // namespace ombrix
