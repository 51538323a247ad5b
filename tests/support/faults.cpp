/*
 * Each fault edits a channel's list of datagrams before it is sent: it shifts stamps, moves send
 * times, or removes or inserts datagrams. The list must be sorted by time, and stays so.
 */
#include "support/faults.h"

#include <algorithm>
#include <random>

#include "pipeline/demux/ts_packet.h"
#include "support/stream_builder.h"

namespace ombrix::test {
namespace {

using namespace std::chrono_literals;
using Datagrams = std::vector<Datagram>;
using Time = std::chrono::microseconds;

Datagrams::iterator firstAt(Datagrams& datagrams, Time at) {
    return std::ranges::lower_bound(datagrams, at, {}, &Datagram::at);
}

// Shifts all stamps alike, so that they stay continuous and the 33-bit, 90 kHz count runs over at
// the fault. For a fault at 5 s the shift is 95443717 - 700 - 5000 = 95438017 ms.
void wrapStamps(Datagrams& datagrams, Time at) {
    // The clips' first PCR is at 0.7 s.
    const std::int64_t shiftMs = (1LL << 33) / 90 - 700 - at / 1ms;
    for (Datagram& datagram : datagrams) shiftStamps(datagram.bytes, shiftMs);
}

template <int hours>
void jumpStamps(Datagrams& datagrams, Time at) {
    for (Datagram& datagram : datagrams) {
        // The two hours that every stamp gets leave room for the jump back, which goes from two
        // hours to one.
        shiftStamps(datagram.bytes, (2 + (datagram.at >= at ? hours : 0)) * 3600000LL);
    }
}

void addLatency(Datagrams& datagrams, Time at) {
    for (auto datagram = firstAt(datagrams, at); datagram != datagrams.end(); ++datagram) {
        // A datagram 0.5 s into the fault leaves at 0.7 s and one at 1.1 s leaves at 1.2 s; later
        // ones keep their time, so none overtakes another.
        const Time delayed = std::min<Time>(datagram->at + 200ms, at + 1200ms);
        datagram->at = std::max(datagram->at, delayed);
    }
}

template <unsigned percent>
void loseDatagrams(Datagrams& datagrams, Time at) {
    // The fixed seed makes each run lose the same datagrams.
    std::mt19937 random(1);
    std::erase_if(datagrams, [&](const Datagram& datagram) {
        return datagram.at >= at && datagram.at < at + 2s && random() % 100 < percent;
    });
}

void addJunk(Datagrams& datagrams, Time at) {
    std::mt19937 random(1);
    for (int i = 0; i < 300; ++i) {
        constexpr std::size_t kSizes[] = {0, 7 * kPacketBytes, 100, 1501, 9000};
        Datagram junk{at + i * 1ms, Bytes(kSizes[i % std::size(kSizes)])};
        // Passed by reference, since a copied generator would start each piece with the same
        // bytes.
        std::ranges::generate(junk.bytes, std::ref(random));
        datagrams.insert(firstAt(datagrams, junk.at), std::move(junk));
    }
}

}  // namespace

const std::vector<Fault> kFaults = {
    {"Wrap", "time stamps wrap", 0ms, wrapStamps},
    {"JumpAhead", "time stamps jump an hour ahead", 0ms, jumpStamps<1>},
    {"JumpBack", "time stamps jump an hour back", 0ms, jumpStamps<-1>},
    {"Latency", "200 ms of extra latency for a second", 1200ms, addLatency},
    {"Loss", "5 % of datagrams lost for 2 s", 2s, loseDatagrams<5>},
    {"Outage", "sender silent for 2 s", 2s, loseDatagrams<100>},
    {"Junk", "empty, random and oversized datagrams", 300ms, addJunk},
};

}  // namespace ombrix::test
