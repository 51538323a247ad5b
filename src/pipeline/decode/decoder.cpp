/*
 * Carries a decoder from announcement to deletion, and stops its FIFO when nobody will read it, so
 * that a writer waiting for room is let go.
 */
#include "pipeline/decode/decoder.h"

#include "pipeline/core/handle.h"

namespace ombrix {
namespace {

void stopFifo(FIFO* fifo) {
    fifo->stop();
}

}  // namespace

Decoder::Decoder(const DecoderSetup& setup)
    : fifo(setup.bufferSize, setup.fifoEntries),
      context(setup.context),
      file_mode(setup.fileMode) {}

Decoder::Ptr Decoder::announce(std::unique_ptr<Decoder> decoder, std::uint32_t fourcc) {
    if (!decoder->context.events.push({decoder.get(), fourcc})) decoder->leaveIdle();
    return Ptr(decoder.release());
}

void Decoder::Retire::operator()(Decoder* decoder) const {
    decoder->context.events.withdraw(decoder);
    // The thread runs the derived class's decode(), so it must be over before the delete. The end
    // is reported before that too, because the context lives in the decoder.
    decoder->stop();
    decoder->context.events.push({});
    delete decoder;
}

void Decoder::bindAndStart(DecoderOutput to) {
    // Set before the thread that reads it exists.
    output = to;
    start();
    if (!is_running()) leaveIdle();
}

bool Decoder::put(const pes_packet& chunk, const std::stop_token& stop) {
    if (file_mode) return fifo.pushWaiting(chunk, stop);
    return fifo.push(chunk);
}

void Decoder::run(std::stop_token stop) {
    // The FIFO stops with the thread and however the body ends, so neither side is left waiting.
    const std::stop_callback onStop(stop, [this] { fifo.stop(); });
    const Handle<FIFO, stopFifo> onEnd(&fifo);
    decode(stop);
}

}  // namespace ombrix
