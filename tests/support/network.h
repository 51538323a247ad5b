#pragma once

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "support/files.h"

namespace ombrix::test {

/// Starts this program again in a network namespace of its own, which has only a loopback device
/// that carries multicast. Returns in the program that runs there.
void enterPrivateNetwork(char** argv);

struct Datagram {
    std::chrono::microseconds at;  // after the sender's start
    Bytes bytes;
};

/// Cuts a transport stream into datagrams of seven packets, timed by its PCRs.
std::vector<Datagram> toDatagrams(const Bytes& stream, bool withRtp = false);

/// Sends datagrams to "group:port", each at its time, until they run out or it is destroyed.
/// One that repeats them starts over instead, like a channel that stays on the air however long
/// a test takes. One without datagrams is done at once. It refuses to work outside the private
/// network.
class Sender {
public:
    Sender(const std::string& address, std::vector<Datagram> datagrams, bool repeats = false);

    bool done() const { return finished; }

    const std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();

private:
    std::atomic<bool> finished = false;
    std::jthread thread;
};

}  // namespace ombrix::test
