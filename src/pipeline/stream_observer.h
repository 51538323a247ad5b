#pragma once

#include "pipeline/stream_table.h"

namespace ombrix {

/// Is told what the playing stream holds. Source and decoder threads call it, so it must not wait
/// for another thread's work. This base ignores everything.
class StreamObserver {
public:
    virtual ~StreamObserver() = default;

    /// With a table: adopt it. It is complete, and safe to read from other threads, once
    /// `parsedPrograms` has reached `programs`. Without one: the wanted PIDs of the adopted table
    /// have changed or, when `programs` is 0, the table is withdrawn and must not be used again.
    virtual void UpdatePrograms(stream_table*, int /*programs*/, int /*parsedPrograms*/) {}

    /// The bit rate is -1 when the decoder does not know it.
    virtual void SetVideoInfo(int /*width*/, int /*height*/, int /*bitsPerSecond*/,
                              double /*aspect*/) {}
    virtual void SetAudioInfo(int /*rateHz*/, int /*bitsPerSecond*/, float /*channels*/) {}
    virtual void SetActualBitrate(int /*bitsPerSecond*/) {}
};

}  // namespace ombrix
