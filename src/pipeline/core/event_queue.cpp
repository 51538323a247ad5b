/*
 * Passes records of decoders created and ended between threads, oldest first. One mutex guards
 * both the records and the count, so a waiter sees them change together. Records still queued are
 * handed out before wait_pop gives its empty answer. Numbers sent with pushUserEvent take another
 * way, through SDL's queue.
 */
#include "pipeline/core/event_queue.h"

#include "pipeline/core/log.h"

namespace ombrix {

bool pushUserEvent(EventCode code, int data1, int data2) {
    SDL_Event event{};
    event.user.type = code;
    event.user.data1 = reinterpret_cast<void*>(static_cast<std::intptr_t>(data1));
    event.user.data2 = reinterpret_cast<void*>(static_cast<std::intptr_t>(data2));
    return SDL_PushEvent(&event) == 0;
}

bool event_queue::push(DecoderEvent event) {
    const std::lock_guard lock(mutex);
    decoderCount += event.decoder ? 1 : -1;
    if (events.size() == kCapacity) {
        logLine("event_queue: full, event dropped!");
        return false;
    }
    events.push_back(event);
    pushed.notify_one();
    return true;
}

void event_queue::withdraw(const Decoder* decoder) {
    const std::lock_guard lock(mutex);
    // The count stays as it is: it falls when a record without a decoder is pushed.
    std::erase_if(events,
                  [decoder](const DecoderEvent& event) { return event.decoder == decoder; });
}

bool event_queue::pop_decoder(const std::function<void(const DecoderEvent&)>& bind) {
    const std::lock_guard lock(mutex);
    if (events.empty()) return false;
    bind(pop());
    return true;
}

std::optional<DecoderEvent> event_queue::wait_pop() {
    std::unique_lock lock(mutex);
    pushed.wait(lock, [this] { return !events.empty() || decoderCount <= 0; });
    if (events.empty()) return std::nullopt;
    return pop();
}

// The caller holds the lock and has checked that a record exists, since front() needs one.
DecoderEvent event_queue::pop() {
    const DecoderEvent oldest = events.front();
    events.erase(events.begin());
    return oldest;
}

int event_queue::decoder_count() const {
    const std::lock_guard lock(mutex);
    return decoderCount;
}

}  // namespace ombrix
