#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/file.h"

namespace ombrix {

/// The name to try when `path` is taken: " - " and the tick count go before the extension.
std::string nameWithTicks(const std::string& path, std::uint32_t ticks);

/// A file that takes the received datagrams. Nothing is held back in the process, so a crash
/// loses none of them. Every failure is logged and ends the recording.
class Recording {
public:
    /// Creates a new file; one that exists is never touched.
    explicit Recording(std::string wantedPath);
    ~Recording();

    bool isOpen() const { return static_cast<bool>(file); }

    /// Appends a datagram without its RTP header.
    void write(std::span<const std::uint8_t> datagram);

private:
    void logWriteError() const;

    std::string path;
    platform::Descriptor file;
};

}  // namespace ombrix
