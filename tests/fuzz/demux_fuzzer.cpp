#include <algorithm>

#include "pipeline/demux/mpeg_demux.h"
#include "support/manual_clock.h"
#include "support/stream_builder.h"

namespace ombrix::test {
namespace {

/// Chance would rarely make a packet, so the input may be taken as short records that are each
/// filled up to one: a length, and that many bytes of the packet after its sync byte.
Bytes toPackets(ByteView records) {
    Bytes stream;
    while (!records.empty()) {
        const std::size_t length =
            std::min<std::size_t>(records[0] % kPacketBytes, records.size() - 1);
        stream.push_back(kSyncByte);
        stream.insert(stream.end(), records.begin() + 1, records.begin() + 1 + length);
        stream.insert(stream.end(), kPacketBytes - 1 - length, 0);
        records = records.subspan(1 + length);
    }
    return stream;
}

void demultiplex(std::uint8_t how, ByteView input) {
    static ManualClock clock;
    event_queue events;
    StreamObserver nobody;
    std::stop_source neverWait;
    neverWait.request_stop();
    mpeg_demux demux({clock, events, nobody}, how & 1, neverWait.get_token());

    if (how & 2) demux.feed(StreamBuilder().pat({{1, 1}}).bytes);
    if (how & 4) demux.feed(StreamBuilder().pmt({1, 1}, 2, {{2, 2}, {0x1B, 3}, {3, 4}}).bytes);
    const Bytes stream = how & 8 ? toPackets(input) : Bytes(input.begin(), input.end());
    for (std::size_t at = 0; at < stream.size(); at += kPacketBytes * 2) {
        // A copy of its own, so that reading past a block is seen.
        const std::size_t end = std::min(at + kPacketBytes * 2, stream.size());
        demux.feed(Bytes(stream.begin() + at, stream.begin() + end));
        clock.advance(how >> 4);
    }
}

}  // namespace
}  // namespace ombrix::test

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 0) ombrix::test::demultiplex(data[0], {data + 1, size - 1});
    return 0;
}
