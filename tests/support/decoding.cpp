/*
 * Plays a transport stream through the real source and decoders and records what they put out.
 * Playback::play binds each decoder the source announces to the two recorders and moves a manual
 * clock on until the source stops. RecordedPictures lends blocks from a small pool, copies the
 * visible part of each queued picture and clears a block on its return. referencePictures and
 * referenceSound fetch what ffmpeg decodes from the same clip, for comparison.
 */
#include "support/decoding.h"

#include <cstring>
#include <stdexcept>

#include "pipeline/decode/decoder.h"
#include "pipeline/source/file_source.h"
#include "support/manual_clock.h"
#include "support/process.h"
#include "support/waiting.h"

namespace ombrix::test {
namespace {

constexpr int kMaxBlockSide = 4096;
constexpr std::size_t kBlockPaddingBytes = 128;

}  // namespace

std::optional<Picture> RecordedPictures::allocPicture(BlockSize size, const std::stop_token&) {
    // Tests may set poolSize until playing starts; shrinking it later would drop blocks that are
    // still lent out.
    pool.resize(poolSize);
    const auto block = std::ranges::find(pool, false, &Block::taken);
    // Requests are counted only while a block is free, so with refuseEvery at 5 the fifth and the
    // tenth of those fail.
    if (block == pool.end() || (refuseEvery > 0 && ++requests % refuseEvery == 0) ||
        std::max(size.pitch, size.lines) > kMaxBlockSide) {
        ++refusals;
        return std::nullopt;
    }
    if (block->size != size) *block = {size, AlignedBuffer(size.bytes() + kBlockPaddingBytes)};
    block->taken = true;
    return Picture::inBlock(block->memory.data(), size, static_cast<int>(block - pool.begin()));
}

void RecordedPictures::queuePicture(const Picture& picture) {
    const PictureFormat& format = picture.format;
    Bytes planes;
    for (const std::uint8_t* plane : {picture.luma, picture.firstChroma, picture.secondChroma}) {
        // Chroma planes have half the width and height: a picture of 344 x 200 has chroma of 172 x
        // 100, and the offsets and the pitch halve as well.
        const int shift = plane != picture.luma;
        for (int line = 0; line < format.height >> shift; ++line) {
            const std::uint8_t* from =
                plane + (format.left >> shift) +
                ((format.top >> shift) + line) * (picture.block.pitch >> shift);
            planes.insert(planes.end(), from, from + (format.width >> shift));
        }
    }
    shown.push_back({format, picture.changed, picture.pts, picture.duration, std::move(planes)});
}

void RecordedPictures::releasePicture(int index) {
    Block& block = pool.at(index);
    // A decoder that still refers to a picture after releasing it now predicts from zeros, which
    // the comparisons can notice.
    std::memset(block.memory.data(), 0, block.size.bytes());
    block.taken = false;
}

Bytes RecordedPictures::allPlanes() const {
    Bytes all;
    for (const Shown& picture : shown) {
        all.insert(all.end(), picture.planes.begin(), picture.planes.end());
    }
    return all;
}

bool RecordedSound::announceFormat(int rateHz, int channels, const std::stop_token&) {
    formats.emplace_back(rateHz, channels);
    return true;
}

void RecordedSound::write(std::span<const float> more, double timeMs, const std::stop_token&) {
    // Taken before the samples are added: the stamp holds the position of the first new one,
    // counted in pairs of left and right.
    stamps.push_back({samples.size() / 2, timeMs});
    samples.insert(samples.end(), more.begin(), more.end());
}

std::vector<StreamTime> RecordedPictures::dueTimes() const {
    std::vector<StreamTime> times;
    for (const Shown& picture : shown) {
        // A picture without a time follows its predecessor by a duration: 1500, none, none at 40
        // ms gives 1500, 1540, 1580. The first has none to follow and keeps what it has.
        const bool hasTime = picture.pts != kNoTime || times.empty();
        times.push_back(hasTime ? picture.pts
                                : static_cast<StreamTime>(times.back() + picture.duration));
    }
    return times;
}

void Playback::play(const std::string& path) {
    ManualClock clock;
    event_queue events;
    fileSource source({clock, events, *this});
    if (!source.open(path)) throw std::runtime_error("cannot open " + path);
    const auto ended = [&] {
        events.pop_decoder([&](const DecoderEvent& event) {
            if (event.fourcc) fourcc = event.fourcc;
            if (event.decoder) event.decoder->bindAndStart({&pictures, &sound});
        });
        // Nothing else moves this clock, so without this step whatever waits for it would never go
        // on.
        clock.advance(200);
        return !source.is_running();
    };
    if (!eventually(ended, std::chrono::minutes(2))) throw std::runtime_error(path + " never ends");
}

void Playback::play(const Bytes& stream) {
    const TempDir directory;
    writeFile(directory / "stream.ts", stream);
    play(directory / "stream.ts");
}

Bytes referencePictures(const std::string& clip) {
    const std::string raw =
        shell("ffmpeg -v error -i '" + clip + "' -fps_mode passthrough -f rawvideo -");
    return {raw.begin(), raw.end()};
}

std::vector<float> referenceSound(const std::string& clip, const std::string& options) {
    const std::string raw = shell("ffmpeg -v error -i '" + clip + "' " + options + " -f f32le -");
    std::vector<float> samples(raw.size() / sizeof(float));
    std::memcpy(samples.data(), raw.data(), samples.size() * sizeof(float));
    return samples;
}

}  // namespace ombrix::test
