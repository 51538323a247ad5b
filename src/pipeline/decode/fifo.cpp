/*
 * Passes units from a writer to a reader through a byte ring, each in one piece. The writer grows
 * the open unit in place, moves it to the ring's start when the end is too near, and publishes it
 * when the next begins. The reader gets a view into the ring, whose bytes stay reserved until it
 * calls pop() again.
 */
#include "pipeline/decode/fifo.h"

#include <cstring>

#include "pipeline/core/log.h"

namespace ombrix {
namespace {

constexpr std::size_t kUnusedEndBytes = 8;

}  // namespace

FIFO::FIFO(std::size_t bufferSize, std::size_t capacity)
    : buffer_size(bufferSize), buffer(bufferSize + kReadAheadBytes), entries(capacity) {}

bool FIFO::push(const pes_packet& chunk) {
    const std::lock_guard lock(mutex);
    // One entry stays in reserve for finish(): of 4, at most 3 are filled here, and further units
    // merge into the open one.
    if (chunk.start && hasFreeEntry()) publish();
    return store(chunk);
}

bool FIFO::pushWaiting(const pes_packet& chunk, const std::stop_token& stop) {
    std::unique_lock lock(mutex);
    if (chunk.start &&
        changed.wait(lock, stop, [this] { return !initialized || hasFreeEntry(); })) {
        if (initialized) publish();
    }
    const auto needNotWait = [&] {
        // With no live unit the reader has nothing to release, so waiting could not make a chunk
        // fit.
        return !initialized || placeFor(chunk.data.size()) || !oldestLiveOffset();
    };
    if (!needNotWait()) changed.wait(lock, stop, needNotWait);
    return store(chunk);
}

void FIFO::finish() {
    const std::lock_guard lock(mutex);
    publish();  // into the entry that was kept for the open unit
    finished = true;
    changed.notify_all();
}

void FIFO::publish() {
    if (open.size == 0) return;
    entries[write_index++ % entries.size()] = open;
    open = {.offset = open.offset + open.size};
    unitBegin = 0;
    changed.notify_all();
}

std::optional<std::size_t> FIFO::oldestLiveOffset() const {
    if (read_pos || read_index == write_index) return read_pos;
    return entries[read_index % entries.size()].offset;
}

// Where the open unit must begin so that it can grow. It never ends exactly at the oldest live
// byte, which is how a writer that has wrapped is told from one that has not.
std::optional<std::size_t> FIFO::placeFor(std::size_t moreBytes) const {
    const std::size_t needed = open.size + moreBytes;
    const std::size_t ringEnd = buffer_size - kUnusedEndBytes + 1;
    const auto oldest = oldestLiveOffset();
    const bool wrapped = oldest && open.offset < *oldest;
    // Say the open unit holds 10 bytes at 80, 20 more come and the ring ends at 101. 110 is too
    // far, so the unit moves to 0 if the oldest live byte is at 40; with that byte at 30 it would
    // end exactly there, and there is no place.
    if (open.offset + needed < (wrapped ? *oldest : ringEnd)) return open.offset;
    if (!wrapped && needed < oldest.value_or(ringEnd)) return 0;
    return std::nullopt;
}

bool FIFO::store(const pes_packet& chunk) {
    if (!initialized || (skippingUnit && !chunk.start)) return false;
    const auto offset = placeFor(chunk.data.size());
    skippingUnit = !offset;
    if (!offset) {
        // Units merged before it survive: if the newest packet began at 500 and the whole has
        // grown to 700, it falls back to 500.
        if (!chunk.start) open.size = unitBegin;  // a unit with a hole is no use to the decoder
        return false;
    }

    if (*offset != open.offset) {
        std::memmove(buffer.data() + *offset, buffer.data() + open.offset, open.size);
        open.offset = *offset;
    }
    if (chunk.start) {
        unitBegin = open.size;
        if (open.size == 0) open.pts = chunk.pts;
    }
    std::ranges::copy(chunk.data, buffer.data() + open.offset + open.size);
    open.size += chunk.data.size();
    return true;
}

std::optional<AccessUnit> FIFO::pop() {
    std::unique_lock lock(mutex);
    if (!initialized) {
        logLine("FIFO: FIFO Queue not initialized!");
        return std::nullopt;
    }
    // Gives the previous unit's bytes back, which may be what a waiting writer needs.
    read_pos.reset();
    changed.notify_all();
    changed.wait(lock, [this] { return !initialized || finished || read_index != write_index; });
    // After finish() the units left are still handed out; after stop() they are not.
    if (!initialized || read_index == write_index) return std::nullopt;

    const fifo_entry& entry = entries[read_index++ % entries.size()];
    read_pos = entry.offset;
    return AccessUnit{{buffer.data() + entry.offset, entry.size}, entry.pts};
}

void FIFO::stop() {
    const std::lock_guard lock(mutex);
    initialized = false;
    changed.notify_all();
}

void FIFO::waitForStop(const std::stop_token& stop) {
    std::unique_lock lock(mutex);
    changed.wait(lock, stop, [this] { return !initialized; });
}

}  // namespace ombrix
