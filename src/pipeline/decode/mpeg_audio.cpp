#include "pipeline/decode/mpeg_audio.h"

#include <mad.h>

#include <array>

#include "pipeline/core/log.h"
#include "pipeline/decode/audio_feed.h"

namespace ombrix {
namespace {

constexpr std::size_t kInputBytes = 16384;
constexpr std::size_t kPaddingBytes = 8192;  // what a damaged frame can claim beyond its length
constexpr std::size_t kMaxFrameSamples = 1152;

/// Rounds to 16 bits.
float toFloat(mad_fixed_t sample) {
    const auto clipped =
        std::clamp<std::int64_t>(sample + std::int64_t{4096}, -MAD_F_ONE, MAD_F_ONE - 1);
    return static_cast<float>(clipped >> 13) * 0x1p-15F;
}

class MadCodec {
public:
    explicit MadCodec(AudioFeed& feed) : feed(feed) {
        mad_stream_init(&stream);
        mad_frame_init(&frame);
        mad_synth_init(&synth);
    }
    MadCodec(const MadCodec&) = delete;
    ~MadCodec() {
        mad_frame_finish(&frame);
        mad_stream_finish(&stream);
    }

    /// Decodes the whole frames of the input. libmad looks at the bytes behind a frame, so the
    /// last one waits for the next unit, or for zeroes at the end of the stream.
    /// False after an error from which the library cannot recover.
    bool decodeInput(bool isEnd);

private:
    void play();

    AudioFeed& feed;
    mad_stream stream;
    mad_frame frame;
    mad_synth synth;
};

bool MadCodec::decodeInput(bool isEnd) {
    const auto input = feed.input();
    const std::size_t guardBytes = isEnd ? MAD_BUFFER_GUARD : 0;
    std::fill_n(input.data() + input.size(), guardBytes, 0);
    mad_stream_buffer(&stream, input.data(), input.size() + guardBytes);
    const auto used = [&] { return static_cast<std::size_t>(stream.next_frame - input.data()); };

    while (used() < input.size()) {
        const bool failed = mad_frame_decode(&frame, &stream) != 0;
        if (failed && stream.error == MAD_ERROR_BUFLEN) break;
        if (failed && !MAD_RECOVERABLE(stream.error)) {
            logLine("mpeg_audio: Critical error while decoding frame!");
            return false;
        }
        feed.beginFrame(stream.this_frame - input.data());
        if (!failed) {
            play();
            continue;
        }
        logLine("mpeg_audio: Error while decoding frame: 0x%x!", stream.error);
        if (const bool hadHeader = stream.error >= MAD_ERROR_BADCRC; hadHeader) {
            feed.skip(32.0 * MAD_NSBSAMPLES(&frame.header) * 1000 / frame.header.samplerate);
        }
    }
    feed.consume(std::min(used(), input.size()));
    return true;
}

void MadCodec::play() {
    mad_synth_frame(&synth, &frame);
    const mad_pcm& pcm = synth.pcm;
    feed.setFormat({static_cast<int>(pcm.samplerate), static_cast<float>(pcm.channels)},
                   static_cast<int>(frame.header.bitrate));

    const ChannelMode mode = pcm.channels == 1 ? ChannelMode::Left : feed.sink.channel_mode.load();
    const mad_fixed_t* left = pcm.samples[mode == ChannelMode::Right ? 1 : 0];
    const mad_fixed_t* right = pcm.samples[mode == ChannelMode::Left ? 0 : 1];
    std::array<float, 2 * kMaxFrameSamples> samples;
    for (std::size_t i = 0; i < pcm.length; ++i) {
        samples[2 * i] = toFloat(left[i]);
        samples[2 * i + 1] = toFloat(right[i]);
    }
    feed.write(std::span(samples).first(2 * pcm.length));
}

}  // namespace

void mpeg_audio::decode(const std::stop_token& stop) {
    AudioFeed feed("mpeg_audio", kInputBytes, kPaddingBytes, *output.audio, context.observer, stop);
    MadCodec codec(feed);
    logThreadStarted("mpeg_audio");
    while (feed.fill(fifo)) {
        if (!codec.decodeInput(false)) return;
    }
    if (!stop.stop_requested()) codec.decodeInput(true);
    feed.sink.drain(stop);
    logThreadFinished("mpeg_audio");
}

}  // namespace ombrix
