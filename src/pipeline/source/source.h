#pragma once

#include <atomic>
#include <optional>
#include <string>

#include "pipeline/core/thread.h"
#include "pipeline/demux/mpeg_demux.h"

namespace ombrix {

/// Why a source cannot play.
enum class SourceFault {
    None,
    FileNotFound,
    FileUnreadable,
    BadAddress,  // no port, a port that is no number from 1 to 65535, or a group that is no address
    CannotJoin,
    NotTransportStream,
    NoProgram,  // packets, but no program tables among them
};

/// What the demultiplexer's input has turned out to be: None once its tables are known, a fault
/// once it has had enough of the input, or of all there is, without them; else nothing yet.
std::optional<SourceFault> judgeStream(const InputSeen& seen, bool ended);

/// The input of a channel. Its thread owns the demultiplexer and, through that, the decoders.
/// The main thread calls these operations.
class Source : public Thread {
public:
    /// Opens the input and starts the thread. A failure is logged.
    virtual bool open(const std::string& address) = 0;

    /// Whether this is an open source of a kind that records.
    virtual bool canRecord() const { return false; }

    /// Names the file that the thread records to when it is next started; empty for none.
    /// Only while the thread is stopped.
    virtual void set_record_file(const std::string& /*name*/) {}

    /// True from the naming of a file until it turns out that it cannot be made or written.
    virtual bool isRecording() const { return false; }

    /// Why it cannot play, from a failed open or from what its thread has received, until its
    /// stream turns out to be one. Any thread may ask.
    SourceFault fault() const { return currentFault; }

protected:
    void setFault(SourceFault fault) { currentFault = fault; }

    /// For the thread, after each block that it gives the demultiplexer.
    void followStream(const mpeg_demux& demux, bool ended) {
        if (const auto verdict = judgeStream(demux.seen(), ended); verdict && *verdict != fault())
            setFault(*verdict);
    }

private:
    std::atomic<SourceFault> currentFault = SourceFault::None;
};

}  // namespace ombrix
