// The renderer as a decoder thread sees it.

#include <algorithm>

#include "pipeline/core/log.h"
#include "video/renderer.h"

namespace ombrix {
namespace {

// Gives a decoder thread its pictures and takes them back for display. allocPicture waits for a
// free index and provides its memory, queuePicture works out the time and wakes the renderer
// thread, and releasePicture ends the codec's hold. drainPictures lets the queue play out, while
// flushPictures empties it and frees the memory. The queue and the times are guarded by mutex, but
// the blocks belong to the decoder thread and are used without it.
constexpr int kMaxBlockSide = 4096 + 128;  // the largest television picture, with a codec's padding
constexpr std::size_t kBlockPaddingBytes = 128;  // vector code reads a little past the last line
constexpr int kMaxPauses = 50;
constexpr std::chrono::milliseconds kPause{20};
constexpr double kMaxHoldMs = 1000;

/// Black, because a damaged picture may leave parts of it unwritten.
AlignedBuffer makeBlock(BlockSize size) {
    AlignedBuffer memory(size.bytes() + kBlockPaddingBytes, 128);
    std::fill_n(memory.data(), size.lumaBytes(), 16);
    return memory;
}

}  // namespace

std::optional<Picture> Renderer::allocPicture(BlockSize size, const std::stop_token& stop) {
    if (std::min(size.pitch, size.lines) <= 0 || std::max(size.pitch, size.lines) > kMaxBlockSide) {
        logLine("Renderer: Invalid video size %dx%d!", size.pitch, size.lines);
        return std::nullopt;
    }
    const auto index = takeFreePicture(stop);
    if (!index) return std::nullopt;

    Block& block = blocks[*index];
    try {
        // Memory of the right size is used again as it is. If makeBlock throws, the block keeps
        // its old size and memory, which still match.
        if (block.size != size) block = {size, makeBlock(size)};
    } catch (const std::bad_alloc&) {
        logLine("Renderer: Unable to allocate memory!");
        skipPicture(*index);
        return std::nullopt;
    }
    return Picture::inBlock(block.memory.data(), size, *index);
}

std::optional<int> Renderer::takeFreePicture(const std::stop_token& stop) {
    std::unique_lock lock(mutex);
    for (int pauses = 0; !queue.hasFree() && !stop.stop_requested();) {
        const bool canComeFree = queue.peek().has_value();
        // Pauses count only while nothing is queued, since a queued picture can still come free by
        // being shown. After 50 of 20 ms, about a second, it gives up.
        if (!is_running() || (!canComeFree && ++pauses > kMaxPauses)) {
            logLine("Renderer: Child thread not running!?");
            break;
        }
        stateChanged.wait_for(lock, stop, kPause, [this] { return queue.hasFree(); });
    }
    return queue.take();
}

void Renderer::queuePicture(const Picture& picture) {
    const std::lock_guard lock(mutex);
    // A picture already queued, or one from before a flush, is refused here and must not advance
    // the time.
    if (!queue.enqueue(picture.index)) return;
    // The fraction is kept, or a run of pictures without times would drift.
    lastTimeMs = picture.pts != kNoTime ? picture.pts : lastTimeMs + picture.duration;
    lastDurationMs = picture.duration;
    pictures[picture.index] = picture;
    pictures[picture.index].pts = toStreamTime(lastTimeMs);
    stateChanged.notify_all();
}

void Renderer::releasePicture(int index) {
    const std::lock_guard lock(mutex);
    queue.release(index);
}

void Renderer::drainPictures(const std::stop_token& stop) {
    std::unique_lock lock(mutex);
    stateChanged.wait(lock, stop, [this] {
        return !queue.peek() || phase == Phase::Unstarted || phase == Phase::Ended;
    });
    const int holdMs = static_cast<int>(std::min(lastDurationMs, kMaxHoldMs));
    // The last picture is held for its duration, at most a second, without keeping the renderer
    // thread from the lock.
    lock.unlock();
    timer.wait_until(holdMs, stop);
}

void Renderer::flushPictures() {
    std::unique_lock lock(mutex);
    stateChanged.wait(
        lock, [this] { return phase != Phase::WindowWanted && phase != Phase::WindowYielded; });
    if (phase == Phase::AwaitingWindow) {
        logLine("Renderer: Flush requested, display mode change aborted");
        // The main thread will still answer that request; changeWindow uses this count to tell the
        // late answer from a wanted one.
        ++abandonedRequests;
    }
    if (phase == Phase::Presenting || phase == Phase::AwaitingWindow) {
        moveTo(Phase::FlushWanted);
        interrupt();
        stateChanged.wait(lock, [this] { return phase != Phase::FlushWanted; });
    }
    // Needed although the renderer thread clears the queue too: when Unstarted or Ended, no thread
    // does.
    queue.clear();
    lastTimeMs = lastDurationMs = 0;
    lock.unlock();
    // Only after the wait above, as the renderer thread may be reading a block until its flush is
    // done.
    blocks = {};
}

}  // namespace ombrix
