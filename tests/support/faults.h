#pragma once

#include "support/network.h"

namespace ombrix::test {

/// Something that happens to a live channel.
struct Fault {
    const char* name;
    const char* description;
    std::chrono::milliseconds length;

    /// Makes it happen to the datagrams, beginning at that time.
    void (*inflict)(std::vector<Datagram>& datagrams, std::chrono::microseconds at);
};

extern const std::vector<Fault> kFaults;

}  // namespace ombrix::test
