#pragma once

#include <SDL.h>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

namespace ombrix {

class Decoder;

/// What workers ask of the main thread.
enum EventCode : std::uint8_t {
    EVENT_SET_VIDEO_MODE = SDL_USEREVENT,  // through SDL: window width and height
    EVENT_DECODER,                         // through event_queue: a DecoderEvent
    EVENT_AUDIO_FORMAT,                    // through SDL: sample rate and channel count
};

/// Puts an event with two numbers into SDL's queue. False when that has no room.
bool pushUserEvent(EventCode code, int data1, int data2);

/// One of the numbers of such an event.
inline int userEventNumber(const void* data) {
    return static_cast<int>(reinterpret_cast<std::intptr_t>(data));
}

struct DecoderEvent {
    Decoder* decoder = nullptr;  // a new decoder, or none when one has ended
    std::uint32_t fourcc = 0;    // the picture format of a video decoder
};

/// Tells the main thread of decoders that source threads create and end, and counts those alive.
class event_queue {
public:
    static constexpr std::size_t kCapacity = 10;

    event_queue() { events.reserve(kCapacity); }

    /// False when the queue is full. The record is lost then, but its decoder is counted.
    bool push(DecoderEvent event);

    /// Takes back the creation record of a decoder that is going away.
    void withdraw(const Decoder* decoder);

    /// Hands the oldest record to `bind` under the queue's lock, so that its decoder cannot be
    /// withdrawn meanwhile. False when the queue is empty.
    bool pop_decoder(const std::function<void(const DecoderEvent&)>& bind);

    /// Takes the oldest record, waiting for one as long as a decoder lives: its end is a record.
    std::optional<DecoderEvent> wait_pop();

    int decoder_count() const;

private:
    DecoderEvent pop();

    mutable std::mutex mutex;
    std::condition_variable pushed;
    std::vector<DecoderEvent> events;
    int decoderCount = 0;
};

}  // namespace ombrix
