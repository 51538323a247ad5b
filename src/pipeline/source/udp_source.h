#pragma once

#include <optional>

#include "pipeline/context.h"
#include "pipeline/core/locked_string.h"
#include "pipeline/source/source.h"
#include "platform/multicast.h"

namespace ombrix {

/// Receives a transport stream from a multicast group, plain or behind RTP, and records it.
class udpSource : public Source {
public:
    /// `interface` is the local address that joins the group, or empty for any.
    udpSource(const PipelineContext& context, std::string interface, const std::string& recordFile);
    ~udpSource() override;

    /// The address is the group, ':' and the port. A group that is no IPv4 address or a port that
    /// is none is a bad address, and makes no socket.
    bool open(const std::string& address) override;

    bool canRecord() const override { return socket.has_value(); }
    void set_record_file(const std::string& name) override;
    bool isRecording() const override { return canRecord() && recording; }

private:
    bool connect(platform::Ipv4Address group, std::uint16_t port);
    void run(std::stop_token stop) override;
    void receive(const std::stop_token& stop);

    const PipelineContext context;
    const std::string interface;
    LockedString record_file;
    std::atomic<bool> recording = false;
    std::optional<platform::MulticastSocket> socket;
};

}  // namespace ombrix
