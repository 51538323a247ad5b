#pragma once

#include <array>
#include <deque>
#include <optional>
#include <vector>

namespace ombrix {

inline constexpr int kPoolPictures = 24;

/// Says where each picture of the pool is. A picture is free again when it has been shown and the
/// codec no longer predicts from it, in either order. Its owner guards it.
class QUEUE {
public:
    QUEUE() { clear(); }

    /// Hands out the picture that came free last, which is the likeliest to be in the cache.
    std::optional<int> take();
    bool hasFree() const { return !freeList.empty(); }

    /// Puts a taken picture behind those waiting to be shown. False when it is not a taken one.
    bool enqueue(int index);

    /// The codec is done with the picture.
    void release(int index);

    /// The next picture to show.
    std::optional<int> peek() const;

    /// That picture has been shown or dropped.
    void put();

    /// Every picture is free, the lowest index first.
    void clear();

private:
    struct QueueNode {
        enum { Free, Decoding, Waiting, Shown } place = Free;
        bool referenced = false;
    };

    void recycle(int index);

    std::array<QueueNode, kPoolPictures> nodes;
    std::vector<int> freeList;
    std::deque<int> displayList;
};

}  // namespace ombrix
