#pragma once

#include <string>

#include "pipeline/core/thread.h"

namespace ombrix {

/// The input of a channel. Its thread owns the demultiplexer and, through that, the decoders.
/// The main thread calls these operations.
class Source : public Thread {
public:
    /// Opens the input and starts the thread. A failure is logged.
    virtual bool open(const std::string& address) = 0;

    /// Whether this is an open source of a kind that records.
    virtual bool can_record() const { return false; }

    /// Names the file that the thread records to when it is next started; empty for none.
    /// Only while the thread is stopped.
    virtual void set_record_file(const std::string& /*name*/) {}

    /// True from the naming of a file until it turns out that it cannot be made or written.
    virtual bool is_recording() const { return false; }
};

}  // namespace ombrix
