#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <stop_token>
#include <vector>

#include "pipeline/core/aligned_buffer.h"
#include "pipeline/core/stream_time.h"

namespace ombrix {

/// The part of a PES packet's payload that one transport packet carries.
struct pes_packet {
    bool start = false;
    StreamTime pts = kNoTime;  // of a start
    std::span<const std::uint8_t> data;
};

/// The payload of one PES packet, in place in the ring.
struct AccessUnit {
    std::span<const std::uint8_t> data;
    StreamTime pts = kNoTime;
};

/// Access units on their way from the source thread to one decoder thread, each in one piece in a
/// ring of bytes. The reader stays one unit behind: a unit's size is known only when the next
/// begins. Bytes that the reader has not finished with are never overwritten.
class FIFO {
public:
    /// A decoder may read this far past the end of a unit without leaving the allocation.
    static constexpr std::size_t kReadAheadBytes = 64;

    /// `capacity` counts the units, the one still being written included.
    FIFO(std::size_t bufferSize, std::size_t capacity);

    /// Stores a chunk or, when the ring has no room, refuses it and drops the whole of its unit,
    /// leaving the units before it as they are. When all entries are taken, a new unit becomes
    /// part of the one before.
    bool push(const pes_packet& chunk);

    /// The same, but first waits for room as long as the reader can make some.
    /// Either kind of stop ends the wait.
    bool pushWaiting(const pes_packet& chunk, const std::stop_token& stop);

    /// Nothing more will be pushed: the last unit is complete.
    void finish();

    /// Waits for the next unit, which stays valid until the next call.
    /// None after the last unit, and after stop().
    std::optional<AccessUnit> pop();

    /// Nobody will read any more: ends every wait and refuses what comes.
    void stop();
    void waitForStop(const std::stop_token& stop);

private:
    struct fifo_entry {
        std::size_t offset = 0;
        std::size_t size = 0;
        StreamTime pts = kNoTime;
    };

    bool hasFreeEntry() const { return write_index - read_index + 1 < entries.size(); }
    void publish();
    std::optional<std::size_t> oldestLiveOffset() const;
    std::optional<std::size_t> placeFor(std::size_t moreBytes) const;
    bool store(const pes_packet& chunk);

    const std::size_t buffer_size;
    const AlignedBuffer buffer;

    std::mutex mutex;
    std::condition_variable_any changed;
    std::vector<fifo_entry> entries;  // complete units, at their index modulo the capacity
    std::size_t read_index = 0;
    std::size_t write_index = 0;
    std::optional<std::size_t> read_pos;  // the offset of the unit that the reader works on
    fifo_entry open;                      // the unit being written
    std::size_t unitBegin = 0;  // where its newest PES packet begins, when units have merged
    bool skippingUnit = true;   // its beginning, or a part of it, was not stored
    bool finished = false;
    bool initialized = true;
};

}  // namespace ombrix
