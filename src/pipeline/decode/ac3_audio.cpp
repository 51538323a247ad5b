/*
 * Turns buffered AC-3 bytes into timed stereo samples on the decoder's thread. Each unit from the
 * FIFO joins the feed's input, which is then scanned for frames; a frame still incomplete stays
 * there for the next unit. The feed is told where a frame begins before it gets the samples or the
 * gap, since it keeps the playing time.
 */
#include "pipeline/decode/ac3_audio.h"

#include <array>
#include <cstdint>

extern "C" {
#include <a52dec/a52.h>
#include <libavutil/crc.h>
}

#include "pipeline/core/handle.h"
#include "pipeline/core/log.h"
#include "pipeline/decode/audio_feed.h"

namespace ombrix {
namespace {

constexpr std::size_t kInputBytes = 65536;
constexpr std::size_t kPaddingBytes = 32768;  // liba52 reads what a frame claims, not its length
constexpr std::size_t kSyncInfoBytes = 7;
constexpr std::size_t kSyncWordBytes = 2;
constexpr int kBlocksPerFrame = 6;
constexpr std::size_t kBlockSamples = 256;

float channelCount(int flags) {
    // By liba52's configuration, from A52_CHANNEL to A52_DOLBY.
    constexpr std::array<float, A52_CHANNEL_MASK + 1> kFullChannels = {2, 1, 2, 3, 3, 4,
                                                                       4, 5, 1, 1, 2};
    return kFullChannels[flags & A52_CHANNEL_MASK] + (flags & A52_LFE ? 0.1F : 0);
}

/// ATSC A/52, 7.10.1. A frame that lost a packet decodes to loud noise, and a sync word met by
/// chance would announce a new format.
bool isIntact(std::span<const std::uint8_t> frame) {
    const auto covered = frame.subspan(kSyncWordBytes);
    // The frame carries its own checksum, so the CRC over all that follows the sync word comes to
    // 0.
    return av_crc(av_crc_get_table(AV_CRC_16_ANSI), 0, covered.data(), covered.size()) == 0;
}

void playFrame(a52_state_t* state, std::uint8_t* frame, AudioFeed& feed) {
    int flags = A52_DOLBY;
    sample_t level = 1;
    const bool understood = a52_frame(state, frame, &flags, &level, 0) == 0;
    if (!understood) logLine("ac3_audio: A52 Frame error");
    for (int block = 0; block < kBlocksPerFrame; ++block) {
        // Zeroed for each block, so a frame that liba52 refuses still plays as 6 * 256 samples of
        // silence and the time moves on as usual.
        std::array<float, 2 * kBlockSamples> samples{};
        if (understood && a52_block(state) != 0) logLine("ac3_audio: A52 block error");
        const sample_t* planes = a52_samples(state);
        for (std::size_t i = 0; understood && i < kBlockSamples; ++i) {
            // A block is 256 left samples followed by 256 right ones; the feed takes them in
            // pairs.
            samples[2 * i] = planes[i];
            samples[2 * i + 1] = planes[kBlockSamples + i];
        }
        feed.write(samples);
    }
}

void decodeInput(a52_state_t* state, AudioFeed& feed) {
    const auto input = feed.input();
    std::size_t scan = 0;
    while (input.size() - scan > kSyncInfoBytes) {
        int flags = 0;
        int rateHz = 0;
        int bitRate = 0;
        const std::size_t length = a52_syncinfo(&input[scan], &flags, &rateHz, &bitRate);
        // Of 2000 bytes with frames of 1792, the first is played and the 208 left wait for the
        // next unit.
        if (length > input.size() - scan) break;
        if (length == 0) {
            ++scan;
        } else if (!isIntact(input.subspan(scan, length))) {
            logLine("ac3_audio: A52 Frame error");
            feed.beginFrame(scan);
            // Six blocks of 256 samples at 48000 Hz last 32 ms.
            feed.skip(kBlocksPerFrame * kBlockSamples * 1000.0 / rateHz);
            // Only one byte on: the length may come from a chance sync word and reach over the
            // start of a real frame.
            ++scan;
        } else {
            feed.beginFrame(scan);
            feed.setFormat({rateHz, channelCount(flags), flags}, bitRate);
            playFrame(state, &input[scan], feed);
            scan += length;
        }
    }
    feed.consume(scan);
}

}  // namespace

void ac3_audio::decode(const std::stop_token& stop) {
    AudioFeed feed("ac3_audio", kInputBytes, kPaddingBytes, *output.audio, context.observer, stop);
    const Handle<a52_state_t, a52_free> state(a52_init(0));
    if (!state) return logLine("ac3_audio: Error allocating memory!");
    logThreadStarted("ac3_audio");
    while (feed.fill(fifo)) decodeInput(state.get(), feed);
    feed.sink.drain(stop);
    logThreadFinished("ac3_audio");
}

}  // namespace ombrix
