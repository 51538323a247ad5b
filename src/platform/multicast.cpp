#include "platform/multicast.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>

#include <cerrno>

namespace ombrix::platform {
namespace {

bool setOption(const Descriptor& socket, int level, int option, const auto& value) {
    return setsockopt(socket.get(), level, option, &value, sizeof value) == 0;
}

}  // namespace

MulticastSocket::MulticastSocket()
    : socket(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0)),
      wakeUp(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

bool MulticastSocket::sharePort() {
    return setOption(socket, SOL_SOCKET, SO_REUSEADDR, 1);
}

bool MulticastSocket::bind(const std::string& group, std::uint16_t port) {
    // What is no group is left for join() to refuse.
    const in_addr_t wanted = inet_addr(group.c_str());
    const sockaddr_in address{.sin_family = AF_INET,
                              .sin_port = htons(port),
                              .sin_addr = {IN_MULTICAST(ntohl(wanted)) ? wanted : INADDR_ANY}};
    return ::bind(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

bool MulticastSocket::join(const std::string& group, const std::string& interface) {
    const ip_mreq request{{inet_addr(group.c_str())},
                          {interface.empty() ? INADDR_ANY : inet_addr(interface.c_str())}};
    // By default the group would also come in where another program has joined it.
    return setOption(socket, IPPROTO_IP, IP_MULTICAST_ALL, 0) &&
           setOption(socket, IPPROTO_IP, IP_ADD_MEMBERSHIP, request);
}

bool MulticastSocket::setReceiveBuffer(int bytes) {
    return setOption(socket, SOL_SOCKET, SO_RCVBUF, bytes);
}

bool MulticastSocket::setSendBuffer(int bytes) {
    return setOption(socket, SOL_SOCKET, SO_SNDBUF, bytes);
}

std::optional<std::size_t> MulticastSocket::receive(std::span<std::uint8_t> buffer) {
    pollfd waits[] = {{socket.get(), POLLIN}, {wakeUp.get(), POLLIN}};
    if (poll(waits, std::size(waits), -1) <= 0) return 0;
    if (eventfd_t count = 0; waits[1].revents) {
        eventfd_read(wakeUp.get(), &count);
        return 0;
    }
    const ssize_t length = recv(socket.get(), buffer.data(), buffer.size(), MSG_TRUNC);
    if (length >= 0) return length;
    if (errno == EAGAIN || errno == EINTR) return 0;
    return std::nullopt;
}

void MulticastSocket::interrupt() {
    eventfd_write(wakeUp.get(), 1);
}

}  // namespace ombrix::platform
