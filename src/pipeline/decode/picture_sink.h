#pragma once

#include <cstdint>
#include <optional>
#include <stop_token>

#include "pipeline/core/stream_time.h"

namespace ombrix {

/// The memory that a codec writes, padding included. Both numbers are even.
struct BlockSize {
    int pitch = 0;  // bytes of a luma line; chroma lines have half
    int lines = 0;  // luma lines; the chroma planes have half

    std::size_t lumaBytes() const { return static_cast<std::size_t>(pitch) * lines; }
    std::size_t bytes() const { return lumaBytes() * 3 / 2; }
    bool operator==(const BlockSize&) const = default;
};

/// The part of a block that is meant to be seen, and its shape.
struct PictureFormat {
    int width = 0;
    int height = 0;
    double aspect = 0;  // displayed width over displayed height
    int left = 0;
    int top = 0;

    bool operator==(const PictureFormat&) const = default;
};

/// A 4:2:0 picture of the pool.
struct Picture {
    // Set by the pool. The planes follow each other without a gap in one 64-byte aligned block,
    // luma first. The chroma planes are named by their place: which is U is the block's order,
    // that of the format the decoder announced (`BlockOrder`).
    int index = -1;
    BlockSize block;
    std::uint8_t* luma = nullptr;
    std::uint8_t* firstChroma = nullptr;
    std::uint8_t* secondChroma = nullptr;

    // Set by the decoder before it queues the picture.
    PictureFormat format;
    bool changed = false;      // the format is not that of the picture before
    StreamTime pts = kNoTime;  // none: one duration after the picture before
    double duration = 0;       // ms

    static Picture inBlock(std::uint8_t* memory, BlockSize size, int index = -1) {
        std::uint8_t* const chroma = memory + size.lumaBytes();
        return {index, size, memory, chroma, chroma + size.lumaBytes() / 4};
    }
};

/// Where a video decoder takes its pictures from and hands them back to be shown.
/// One decoder thread uses it at a time.
class PictureSink {
public:
    virtual ~PictureSink() = default;

    /// Takes a free picture, waiting while one can come free; a stop ends the wait.
    /// None, with a log line, when the size is not sane or the pool stays empty.
    virtual std::optional<Picture> allocPicture(BlockSize size, const std::stop_token& stop) = 0;

    /// Hands a taken picture over for display. The codec may read it until it is released.
    virtual void queuePicture(const Picture& picture) = 0;

    /// The codec is done with the picture. It is free once shown, or at once if never queued.
    virtual void releasePicture(int index) = 0;

    /// A taken picture will not be shown and is free again.
    void skipPicture(int index) { releasePicture(index); }

    /// Waits until every queued picture has had its time on the screen; a stop ends the wait.
    virtual void drainPictures(const std::stop_token& stop) = 0;

    /// Forgets all pictures and frees their blocks. The codec must have been closed.
    virtual void flushPictures() = 0;
};

}  // namespace ombrix
