/*
 * Receives IPv4 multicast datagrams on a non-blocking socket, paired with an eventfd that lets
 * another thread end the wait. The order of setup is sharePort, bind, join; after that receive
 * waits on both descriptors and interrupt signals the second. Addresses stay in network byte order
 * throughout, while ports are passed in host order.
 */
#include "platform/multicast.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>

#include <cerrno>
#include <string_view>

namespace ombrix::platform {
namespace {

// The size passed to the system is that of the argument's own type, so a value must have exactly
// the type the option expects.
bool setOption(const Descriptor& socket, int level, int option, const auto& value) {
    return setsockopt(socket.get(), level, option, &value, sizeof value) == 0;
}

}  // namespace

std::optional<Ipv4Address> readIpv4Address(const std::string& text) {
    // inet_aton() ends the text at a blank or a null and takes the address before it.
    constexpr std::string_view kEnds(" \t\n\v\f\r\0", 7);
    in_addr address{};
    // inet_aton also takes short forms: "127.1" is read as 127.0.0.1.
    if (text.find_first_of(kEnds) != text.npos || inet_aton(text.c_str(), &address) == 0)
        return std::nullopt;
    return address.s_addr;
}

MulticastSocket::MulticastSocket()
    : socket(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0)),
      wakeUp(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

bool MulticastSocket::sharePort() {
    // The system looks at this option when it binds, so setting it later would not help.
    return setOption(socket, SOL_SOCKET, SO_REUSEADDR, 1);
}

bool MulticastSocket::bind(Ipv4Address group, std::uint16_t port) {
    // What is no group is left for join() to refuse.
    const sockaddr_in address{.sin_family = AF_INET,
                              .sin_port = htons(port),
                              .sin_addr = {IN_MULTICAST(ntohl(group)) ? group : INADDR_ANY}};
    return ::bind(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

bool MulticastSocket::join(Ipv4Address group, const std::string& interface) {
    // With no interface named, the system picks one itself.
    const ip_mreq request{{group}, {interface.empty() ? INADDR_ANY : inet_addr(interface.c_str())}};
    // By default the group would also come in where another program has joined it.
    return setOption(socket, IPPROTO_IP, IP_MULTICAST_ALL, 0) &&
           setOption(socket, IPPROTO_IP, IP_ADD_MEMBERSHIP, request);
}

bool MulticastSocket::setReceiveBuffer(int bytes) {
    // Linux caps the size at a system limit without reporting an error, so success does not
    // promise the full amount.
    return setOption(socket, SOL_SOCKET, SO_RCVBUF, bytes);
}

bool MulticastSocket::setSendBuffer(int bytes) {
    return setOption(socket, SOL_SOCKET, SO_SNDBUF, bytes);
}

std::optional<std::size_t> MulticastSocket::receive(std::span<std::uint8_t> buffer) {
    pollfd waits[] = {{socket.get(), POLLIN}, {wakeUp.get(), POLLIN}};
    if (poll(waits, std::size(waits), -1) <= 0) return 0;
    // The wake-up goes first, and a datagram that came with it stays queued for the next call.
    // Reading resets the counter, so several interrupts before this point end only one wait.
    if (eventfd_t count = 0; waits[1].revents) {
        eventfd_read(wakeUp.get(), &count);
        return 0;
    }
    // MSG_TRUNC returns the datagram's real length: 2000 bytes sent into a buffer of 1500 give
    // 2000, and the last 500 are lost. The caller must compare the result with its buffer.
    const ssize_t length = recv(socket.get(), buffer.data(), buffer.size(), MSG_TRUNC);
    if (length >= 0) return length;
    // Zero means nothing for now, as after an interrupt; only other errors give an empty result.
    if (errno == EAGAIN || errno == EINTR) return 0;
    return std::nullopt;
}

void MulticastSocket::interrupt() {
    // The count persists, so an interrupt sent before receive starts to wait still ends that wait.
    eventfd_write(wakeUp.get(), 1);
}

}  // namespace ombrix::platform
