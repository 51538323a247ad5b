/*
 * Writes received datagrams to a newly created file, trying other names while the wanted one is
 * taken, and closes it at the first write error, after which further datagrams are ignored.
 */
#include "pipeline/source/recording.h"

#include <SDL.h>

#include <cerrno>
#include <cstring>

#include "pipeline/core/log.h"
#include "pipeline/demux/ts_packet.h"

namespace ombrix {

std::string nameWithTicks(const std::string& path, std::uint32_t ticks) {
    const std::size_t mark = path.find_last_of("./");
    // A dot counts only after the last slash: with 512, `rec.ts` becomes `rec - 512.ts`, but
    // `a.b/rec` becomes `a.b/rec - 512`.
    const bool hasExtension = mark != path.npos && path[mark] == '.';
    return std::string(path).insert(hasExtension ? mark : path.size(),
                                    " - " + std::to_string(ticks));
}

// Each try makes the name longer, so the system's limit ends the loop at the latest.
Recording::Recording(std::string wantedPath) : path(std::move(wantedPath)) {
    while (!(file = platform::createNewFile(path)) && errno == EEXIST) {
        path = nameWithTicks(path, SDL_GetTicks());
    }
    if (file) {
        logLine("udpSource: Recording to %s", path.c_str());
    } else {
        logLine("udpSource: Error opening file %s!", path.c_str());
    }
}

Recording::~Recording() {
    if (!file.close()) logWriteError();
}

void Recording::write(std::span<const std::uint8_t> datagram) {
    if (hasRtpHeader(datagram)) datagram = datagram.subspan(kRtpHeaderBytes);
    if (!file || platform::writeAll(file, datagram)) return;
    // Logged before the close, which could change the errno that the message is made from.
    logWriteError();
    file.close();
}

void Recording::logWriteError() const {
    logLine("udpSource: Error writing file %s: %s, recording stopped!", path.c_str(),
            std::strerror(errno));
}

}  // namespace ombrix
