#include "pipeline/source/udp_source.h"

#include <array>
#include <cerrno>
#include <cstdlib>

#include "pipeline/core/log.h"
#include "pipeline/demux/mpeg_demux.h"
#include "pipeline/source/recording.h"

namespace ombrix {
namespace {

constexpr std::size_t kMaxDatagramBytes = 1500;
constexpr int kSocketBufferBytes = 0x80000;

std::string winsock_error_text() {
    return formatText("Winsock error %d", errno);
}

bool required(bool done, const char* failure) {
    if (!done) logLine("udpSource: %s: %s", failure, winsock_error_text().c_str());
    return done;
}

void desired(bool done, const char* option) {
    if (done) return;
    logLine("udpSource: Cannot configure socket (%s: %s)", option, winsock_error_text().c_str());
}

}  // namespace

udpSource::udpSource(const PipelineContext& context, std::string interface,
                     const std::string& recordFile)
    : context(context), interface(std::move(interface)) {
    udpSource::set_record_file(recordFile);
}

udpSource::~udpSource() {
    stop();
    logLine("udpSource: Closed.");
}

void udpSource::set_record_file(const std::string& name) {
    record_file.assign(name);
    recording = !name.empty();
}

bool udpSource::open(const std::string& address) {
    const std::size_t colon = address.rfind(':');
    if (colon == address.npos) {
        logLine("udpSource: No port specified!");
        setFault(SourceFault::BadAddress);
        return false;
    }
    const auto port = static_cast<std::uint16_t>(std::strtol(&address[colon + 1], nullptr, 10));
    if (port == 0) {
        logLine("udpSource: Invalid port specified!");
        setFault(SourceFault::BadAddress);
        return false;
    }
    const std::string group = address.substr(0, colon);
    logLine("udpSource: Connecting to %s, port %d", group.c_str(), port);
    if (!connect(group, port)) {
        setFault(SourceFault::CannotJoin);
        return false;
    }
    logLine("udpSource: Connection OK, starting receive thread..");
    start();
    return true;
}

bool udpSource::connect(const std::string& group, std::uint16_t port) {
    platform::MulticastSocket opened;
    if (!required(opened.isOpen(), "Error opening socket")) return false;
    desired(opened.sharePort(), "SO_REUSEADDR");
    if (!required(opened.bind(group, port), "Error on bind")) return false;
    if (!required(opened.join(group, interface), "Error on IP_ADD_MEMBERSHIP")) return false;
    desired(opened.setReceiveBuffer(kSocketBufferBytes), "SO_RCVBUF");
    desired(opened.setSendBuffer(kSocketBufferBytes), "SO_SNDBUF");
    socket = std::move(opened);
    return true;
}

void udpSource::run(std::stop_token stop) {
    receive(stop);
    recording = false;
    logThreadFinished("udpSource");
}

void udpSource::receive(const std::stop_token& stop) {
    mpeg_demux demux(context, false, stop);
    std::optional<Recording> file;
    if (!record_file.empty()) recording = file.emplace(record_file.str()).isOpen();
    logThreadStarted("udpSource");

    const std::stop_callback onStop(stop, [this] { socket->interrupt(); });
    std::array<std::uint8_t, kMaxDatagramBytes> buffer;
    while (!stop.stop_requested()) {
        const auto length = socket->receive(buffer);
        if (!length) {
            return logLine("udpSource: Error on receive: %s, terminating thread!",
                           winsock_error_text().c_str());
        }
        if (*length > buffer.size()) {
            logLine("udpSource: Datagram of %zu bytes is too large, dropped!", *length);
            continue;
        }
        const auto datagram = std::span(buffer).first(*length);
        demux.feed(datagram);
        followStream(demux, false);
        if (file) {
            file->write(datagram);
            recording = file->isOpen();
        }
    }
}

}  // namespace ombrix
