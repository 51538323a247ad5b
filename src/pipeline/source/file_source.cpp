/*
 * Plays a file on the source's own thread: each block read goes to the demultiplexer, and the
 * bytes it leaves over are put in front of the next read.
 */
#include "pipeline/source/file_source.h"

#include <array>
#include <cerrno>
#include <cstring>

#include "pipeline/core/log.h"
#include "pipeline/demux/mpeg_demux.h"

namespace ombrix {

fileSource::~fileSource() {
    // The thread reads through `file`, so it must have ended before the members are destroyed.
    stop();
    logLine("fileSource: Closed.");
}

bool fileSource::open(const std::string& path) {
    file.reset(std::fopen(path.c_str(), "rbe"));
    if (!file) {
        const int error = errno;
        logLine("fileSource: Error opening %s", path.c_str());
        setFault(error == ENOENT || error == ENOTDIR ? SourceFault::FileNotFound
                                                     : SourceFault::FileUnreadable);
        return false;
    }
    start();
    return true;
}

void fileSource::run(std::stop_token stop) {
    logThreadStarted("fileSource");
    play(stop);
    logThreadFinished("fileSource");
}

void fileSource::play(const std::stop_token& stop) {
    mpeg_demux demux(context, true, stop);
    std::array<std::uint8_t, 7 * kPacketBytes> block;
    std::size_t carried = 0;
    while (!stop.stop_requested()) {
        const std::size_t length =
            carried + std::fread(block.data() + carried, 1, block.size() - carried, file.get());
        carried = demux.feed(std::span(block).first(length));
        // If 100 of 1316 bytes are left over, they move from offset 1216 to the front, and the
        // next read asks for 1216.
        std::memmove(block.data(), block.data() + length - carried, carried);
        // A short read is the end of the file or a read error, and either ends the loop.
        const bool ended = length < block.size();
        followStream(demux, ended);
        if (ended) return demux.playOut();
    }
}

}  // namespace ombrix
