#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/file.h"

namespace ombrix::platform {

/// In network byte order.
using Ipv4Address = std::uint32_t;

/// The address that the text spells in dotted form (as "239.1.1.1", or the shorter and the octal
/// and hexadecimal forms that such addresses have always been read in), with nothing before or
/// after it; none for any other text.
std::optional<Ipv4Address> readIpv4Address(const std::string& text);

/// A UDP socket that receives one IPv4 multicast group. After a failure errno says why.
class MulticastSocket {
public:
    MulticastSocket();

    bool isOpen() const { return socket && wakeUp; }

    bool sharePort();

    /// Takes only what is sent to that group and port, whoever else uses the port.
    bool bind(Ipv4Address group, std::uint16_t port);

    /// `interface` is a local address, or empty to let the system choose.
    bool join(Ipv4Address group, const std::string& interface);

    bool setReceiveBuffer(int bytes);
    bool setSendBuffer(int bytes);

    /// Waits for a datagram and returns its length, which exceeds the buffer when it did not fit.
    /// An interrupted wait gives 0, an error none.
    std::optional<std::size_t> receive(std::span<std::uint8_t> buffer);

    /// Ends the current or the next wait. Any thread may call it.
    void interrupt();

private:
    Descriptor socket;
    Descriptor wakeUp;
};

}  // namespace ombrix::platform
