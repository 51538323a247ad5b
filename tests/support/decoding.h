#pragma once

#include <vector>

#include "pipeline/audio/audio_sink.h"
#include "pipeline/core/aligned_buffer.h"
#include "pipeline/decode/picture_sink.h"
#include "pipeline/stream_observer.h"
#include "support/files.h"

namespace ombrix::test {

/// Keeps a copy of every picture queued. It wipes a picture when the codec releases it, so one
/// that is released too soon spoils those predicted from it.
class RecordedPictures : public PictureSink {
public:
    struct Shown {
        PictureFormat format;
        bool changed;
        StreamTime pts;
        double duration;
        Bytes planes;  // the visible part, in the order in which the block holds them
    };

    std::optional<Picture> allocPicture(BlockSize size, const std::stop_token&) override;
    void queuePicture(const Picture& picture) override;
    void releasePicture(int index) override;
    void drainPictures(const std::stop_token&) override {}
    void flushPictures() override { pool.clear(); }

    /// Those of all pictures, one after the other.
    Bytes allPlanes() const;

    /// When each picture is due, as the renderer takes it: one without a time one duration after
    /// the one before.
    std::vector<StreamTime> dueTimes() const;

    std::vector<Shown> shown;
    std::size_t poolSize = 24;
    int refuseEvery = 0;  // as if the pool were empty at every so-manieth request
    int refusals = 0;

private:
    struct Block {
        BlockSize size;
        AlignedBuffer memory;
        bool taken = false;
    };

    std::vector<Block> pool;
    int requests = 0;
};

class RecordedSound : public AudioSink {
public:
    struct Stamp {
        std::size_t frame;
        double timeMs;
    };

    bool announceFormat(int rateHz, int channels, const std::stop_token&) override;
    void write(std::span<const float> more, double timeMs, const std::stop_token&) override;
    void drain(const std::stop_token&) override {}

    std::vector<std::pair<int, int>> formats;  // rate and channels
    std::vector<float> samples;
    std::vector<Stamp> stamps;  // one for each write
};

/// Plays a file through the real source, demultiplexer and decoders, as fast as they go.
struct Playback : StreamObserver {
    void play(const std::string& path);
    void play(const Bytes& stream);

    void SetVideoInfo(int, int, int bitsPerSecond, double) override {
        videoBitRate = bitsPerSecond;
    }
    void SetAudioInfo(int, int, float channels) override { audioChannels = channels; }

    RecordedPictures pictures;
    RecordedSound sound;
    std::uint32_t fourcc = 0;  // as the video decoder was announced
    int videoBitRate = 0;
    float audioChannels = 0;
};

/// FFmpeg's own decode of a clip: every picture as I420, or the sound as stereo.
Bytes referencePictures(const std::string& clip);
std::vector<float> referenceSound(const std::string& clip, const std::string& options = "");

}  // namespace ombrix::test
