/*
 * Moves pool pictures from the free list through decoding and the display queue and back again.
 * The codec's hold ends in release and the display's in put, and whichever comes second lets
 * recycle free the picture.
 */
#include "video/picture_queue.h"

namespace ombrix {

std::optional<int> QUEUE::take() {
    if (freeList.empty()) return std::nullopt;
    const int index = freeList.back();
    freeList.pop_back();
    nodes[index] = {QueueNode::Decoding, true};
    return index;
}

bool QUEUE::enqueue(int index) {
    if (nodes[index].place != QueueNode::Decoding) return false;
    nodes[index].place = QueueNode::Waiting;
    displayList.push_back(index);
    return true;
}

void QUEUE::release(int index) {
    nodes[index].referenced = false;
    recycle(index);
}

std::optional<int> QUEUE::peek() const {
    if (displayList.empty()) return std::nullopt;
    return displayList.front();
}

void QUEUE::put() {
    const int index = displayList.front();
    displayList.pop_front();
    nodes[index].place = QueueNode::Shown;
    recycle(index);
}

void QUEUE::recycle(int index) {
    QueueNode& node = nodes[index];
    // Stopping at Free keeps a second release from putting the same index on the free list twice.
    if (node.referenced || node.place == QueueNode::Waiting || node.place == QueueNode::Free)
        return;
    node.place = QueueNode::Free;
    freeList.push_back(index);
}

void QUEUE::clear() {
    nodes = {};
    displayList.clear();
    freeList.clear();
    // Pushed from 23 down to 0, because take pops the back.
    for (int index = kPoolPictures - 1; index >= 0; --index) freeList.push_back(index);
}

}  // namespace ombrix
