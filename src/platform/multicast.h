#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/file.h"

namespace ombrix::platform {

/// A UDP socket that receives one IPv4 multicast group. After a failure errno says why.
class MulticastSocket {
public:
    MulticastSocket();

    bool isOpen() const { return socket && wakeUp; }

    bool sharePort();

    /// Takes only what is sent to that group and port, whoever else uses the port.
    bool bind(const std::string& group, std::uint16_t port);

    /// `interface` is a local address, or empty to let the system choose.
    bool join(const std::string& group, const std::string& interface);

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
