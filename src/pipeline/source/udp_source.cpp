/*
 * Receives datagrams from a multicast group and passes each to the demultiplexer and, if a file is
 * named, to a recording. Opening checks the address, sets up the socket and only then starts the
 * thread, which owns the demultiplexer and the recording for as long as it receives. The main
 * thread and the receiving thread share the socket, the file name and the `recording` flag, and
 * stopping interrupts the socket to end a wait for data.
 */
#include "pipeline/source/udp_source.h"

#include <array>
#include <cerrno>
#include <charconv>
#include <cstdint>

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

/// A number from 1 to 65535, in digits alone. Anything else is a mistake in the list, and to take
/// it for some port, as cutting it to 16 bits would, could receive another channel.
std::optional<std::uint16_t> readPort(std::string_view text) {
    unsigned port = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
    // `5004x` yields 5004 but stops at the `x`, and an empty text is an error. 70000 parses whole
    // and fails the range check below, where a cut to 16 bits would give 4464.
    const bool whole = error == std::errc() && end == text.data() + text.size();
    if (!whole || port == 0 || port > UINT16_MAX) return std::nullopt;
    return static_cast<std::uint16_t>(port);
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
    // The thread and its stop callback use `socket`, so they must be finished before the members
    // go.
    stop();
    logLine("udpSource: Closed.");
}

void udpSource::set_record_file(const std::string& name) {
    record_file.assign(name);
    // Set before the file exists; the thread corrects it once it has tried to create the file.
    recording = !name.empty();
}

bool udpSource::open(const std::string& address) {
    const auto badAddress = [this](const char* message) {
        logLine("udpSource: %s", message);
        setFault(SourceFault::BadAddress);
        return false;
    };
    const std::size_t colon = address.rfind(':');
    if (colon == address.npos) return badAddress("No port specified!");
    const auto port = readPort(std::string_view(address).substr(colon + 1));
    if (!port) return badAddress("Invalid port specified!");
    const std::string groupText = address.substr(0, colon);
    const auto group = platform::readIpv4Address(groupText);
    if (!group) return badAddress("Invalid group address specified!");

    logLine("udpSource: Connecting to %s, port %d", groupText.c_str(), *port);
    if (!connect(*group, *port)) {
        setFault(SourceFault::CannotJoin);
        return false;
    }
    logLine("udpSource: Connection OK, starting receive thread..");
    start();
    return true;
}

bool udpSource::connect(platform::Ipv4Address group, std::uint16_t port) {
    platform::MulticastSocket opened;
    if (!required(opened.isOpen(), "Error opening socket")) return false;
    // Must come before the bind, since the option has no effect on a bind already made.
    desired(opened.sharePort(), "SO_REUSEADDR");
    if (!required(opened.bind(group, port), "Error on bind")) return false;
    if (!required(opened.join(group, interface), "Error on IP_ADD_MEMBERSHIP")) return false;
    desired(opened.setReceiveBuffer(kSocketBufferBytes), "SO_RCVBUF");
    desired(opened.setSendBuffer(kSocketBufferBytes), "SO_SNDBUF");
    // The member is set only after every required step, so a failed connect does not make
    // `canRecord` true.
    socket = std::move(opened);
    return true;
}

void udpSource::run(std::stop_token stop) {
    receive(stop);
    // By now `receive` has returned and its `Recording` is destroyed, so the file is no longer in
    // use when the flag falls.
    recording = false;
    logThreadFinished("udpSource");
}

void udpSource::receive(const std::stop_token& stop) {
    mpeg_demux demux(context, false, stop);
    std::optional<Recording> file;
    // The name is read once per run, so a new one takes effect at the next start.
    if (!record_file.empty()) recording = file.emplace(record_file.str()).isOpen();
    logThreadStarted("udpSource");

    // Without this a stop would go unnoticed until the next datagram, as the loop tests the token
    // only between receives.
    const std::stop_callback onStop(stop, [this] { socket->interrupt(); });
    std::array<std::uint8_t, kMaxDatagramBytes> buffer;
    while (!stop.stop_requested()) {
        const auto length = socket->receive(buffer);
        if (!length) {
            return logLine("udpSource: Error on receive: %s, terminating thread!",
                           winsock_error_text().c_str());
        }
        // The length can exceed the buffer, which then holds only part of the datagram, so nothing
        // of it is played or recorded.
        if (*length > buffer.size()) {
            logLine("udpSource: Datagram of %zu bytes is too large, dropped!", *length);
            continue;
        }
        const auto datagram = std::span(buffer).first(*length);
        demux.feed(datagram);
        followStream(demux, false);
        if (file) {
            file->write(datagram);
            // A failed write closes the file, and this makes `isRecording` show it while playing
            // goes on.
            recording = file->isOpen();
        }
    }
}

}  // namespace ombrix
