#pragma once

#include <memory>

#include "pipeline/audio/audio_sink.h"
#include "pipeline/context.h"
#include "pipeline/core/thread.h"
#include "pipeline/decode/fifo.h"
#include "pipeline/decode/picture_sink.h"

namespace ombrix {

struct DecoderSetup {
    PipelineContext context;
    bool fileMode = false;
    std::size_t bufferSize = 0;
    std::size_t fifoEntries = 0;
};

/// Where decoded data goes. A decoder is started only when its own kind of output exists.
struct DecoderOutput {
    PictureSink* pictures = nullptr;
    AudioSink* audio = nullptr;
};

/// Decodes one elementary stream on a thread of its own. The demultiplexer creates, feeds and ends
/// it on the source thread; the main thread, told through the event queue, starts it.
class Decoder : public Thread {
public:
    /// Withdraws the announcement, joins the thread, reports the end and then deletes the decoder.
    struct Retire {
        void operator()(Decoder* decoder) const;
    };
    using Ptr = std::unique_ptr<Decoder, Retire>;

    /// Tells the main thread of a new decoder; `fourcc` is its picture format, or 0 for sound.
    static Ptr announce(std::unique_ptr<Decoder> decoder, std::uint32_t fourcc);

    /// The main thread's two answers to the announcement.
    void bindAndStart(DecoderOutput to);
    void leaveIdle() { fifo.stop(); }

    /// Stores a chunk; false when it was refused, as everything is once the decoder was left idle
    /// or has ended. What comes before the start is kept: a live stream's tables often come just
    /// before its key picture. A file waits for room; a stop ends the wait.
    bool put(const pes_packet& chunk, const std::stop_token& stop);

    FIFO fifo;

protected:
    explicit Decoder(const DecoderSetup& setup);

    /// Decodes the units of `fifo` until there are no more and, unless it was stopped, returns
    /// when the last of them has been played.
    virtual void decode(const std::stop_token& stop) = 0;

    const PipelineContext context;
    DecoderOutput output;

private:
    void run(std::stop_token stop) final;

    const bool file_mode;
};

}  // namespace ombrix
