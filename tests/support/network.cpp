/*
 * Restarts the test program in a network namespace of its own and sends transport streams there as
 * timed multicast datagrams. An environment variable marks the namespace, and Sender checks it
 * before it sends anything. Send times are interpolated between the stream's PCRs, and a thread
 * then keeps to them, counting from the sender's start.
 */
#include "support/network.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <stdexcept>

#include "pipeline/demux/ts_packet.h"

namespace ombrix::test {
namespace {

using namespace std::chrono_literals;

constexpr char kNamespaceVariable[] = "OMBRIX_PRIVATE_NETWORK";

bool inPrivateNetwork() {
    const char* made = std::getenv(kNamespaceVariable);
    // The variable holds the namespace's own link text, so a value inherited into another
    // namespace does not match.
    return made && std::filesystem::read_symlink("/proc/self/ns/net") == made;
}

struct Mark {
    std::size_t offset;
    double us;
};

std::vector<Mark> pcrMarks(const Bytes& stream) {
    std::vector<Mark> marks;
    std::uint32_t last = 0;
    for (std::size_t at = 0; at + kPacketBytes <= stream.size(); at += kPacketBytes) {
        const auto pcr = TsPacket{ByteView(stream).subspan(at).first<kPacketBytes>()}.pcr();
        if (!pcr) continue;
        // PCRs count at 90 kHz here, so 3600 ticks / 0.09 are 40000 us. The first mark is time
        // zero.
        marks.push_back({at, marks.empty() ? 0 : marks.back().us + (*pcr - last) / 0.09});
        last = *pcr;
    }
    return marks;
}

}  // namespace

void enterPrivateNetwork(char** argv) {
    if (inPrivateNetwork()) return;
    const std::string script =
        "PATH=$PATH:/usr/sbin:/sbin && ip link set lo up multicast on && "
        "ip route add 224.0.0.0/4 dev lo && export " +
        std::string(kNamespaceVariable) + "=$(readlink /proc/self/ns/net) && exec \"$@\"";
    // The second "sh" becomes $0 of the script, so that "$@" is exactly this program's own command
    // line. The restarted program calls this function again and returns at the check above.
    std::vector<const char*> command = {"unshare", "-rn", "sh", "-c", script.c_str(), "sh"};
    for (char** argument = argv; *argument; ++argument) command.push_back(*argument);
    command.push_back(nullptr);
    execvp(command[0], const_cast<char**>(command.data()));
    // Reached only when execvp fails, as otherwise it replaces the process.
    throw std::runtime_error("cannot run unshare");
}

std::vector<Datagram> toDatagrams(const Bytes& stream, bool withRtp) {
    const std::vector<Mark> marks = pcrMarks(stream);
    std::vector<Datagram> datagrams;
    std::size_t next = 1;
    for (std::size_t at = 0; at < stream.size(); at += 7 * kPacketBytes) {
        const std::size_t end = std::min(at + 7 * kPacketBytes, stream.size());
        // A datagram leaves when its last packet is due.
        const double last = static_cast<double>(end - kPacketBytes);
        while (next + 1 < marks.size() && marks[next].offset < last) ++next;
        // Throws when the stream has fewer than two PCRs, as a rate needs a pair. Behind the last
        // PCR the final pair stays in use.
        const Mark &from = marks.at(next - 1), &to = marks.at(next);
        // With marks of 0 us at byte 0 and 40000 us at byte 18800, the last packet of the first
        // full datagram starts at byte 1128 and is due at 2400 us. Times before the first PCR come
        // out negative and are raised to 0 below.
        const double us =
            from.us + (to.us - from.us) * (last - from.offset) / (to.offset - from.offset);

        Bytes bytes;
        if (withRtp) bytes = {0x80, 33, 0, 1, 0, 0, 0, 0, 1, 2, 3, 4};
        bytes.insert(bytes.end(), stream.begin() + at, stream.begin() + end);
        datagrams.push_back({std::chrono::microseconds(std::llrint(std::max(us, 0.0))), bytes});
    }
    return datagrams;
}

Sender::Sender(const std::string& address, std::vector<Datagram> datagrams, bool repeats) {
    if (!inPrivateNetwork()) throw std::logic_error("multicast outside the private network");
    const std::size_t colon = address.find(':');
    const sockaddr_in to{AF_INET,
                         htons(std::stoi(address.substr(colon + 1))),
                         {inet_addr(address.substr(0, colon).c_str())}};
    // The thread is the last member, so it is stopped and joined while the flag it sets still
    // exists.
    thread = std::jthread([this, to, repeats,
                           datagrams = std::move(datagrams)](std::stop_token stop) {
        const platform::Descriptor socket(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
        if (datagrams.empty()) {
            finished = true;
            return;
        }
        // A round lasts until its last datagram, and a millisecond more before the next begins.
        const auto length = datagrams.back().at + 1ms;
        for (auto round = start;; round += length) {
            for (const auto& [at, bytes] : datagrams) {
                // Sleeps at most 20 ms at a stretch so that a request to stop is soon seen. Due
                // times are absolute: a late datagram goes out at once and delays do not add up.
                for (auto now = round; now < round + at; now = std::chrono::steady_clock::now()) {
                    if (stop.stop_requested()) return;
                    std::this_thread::sleep_until(std::min(round + at, now + 20ms));
                }
                sendto(socket.get(), bytes.data(), bytes.size(), 0,
                       reinterpret_cast<const sockaddr*>(&to), sizeof to);
            }
            if (!repeats) break;
        }
        finished = true;
    });
}

}  // namespace ombrix::test
