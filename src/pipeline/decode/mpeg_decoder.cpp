#include "pipeline/decode/mpeg_decoder.h"

#include <SDL.h>

#include <array>
#include <climits>
#include <map>
#include <utility>

extern "C" {
#include <mpeg2.h>
}

#include "pipeline/core/handle.h"
#include "pipeline/core/log.h"
#include "pipeline/decode/picture_feed.h"

namespace ombrix {
namespace {

using ByteView = std::span<const std::uint8_t>;

// ISO/IEC 13818-2, 6.2.2.1
constexpr std::array<std::uint8_t, 4> kSequenceEndCode = {0, 0, 1, 0xB7};
constexpr double kFramePeriodsPerMs = 27000;

/// The aspect_ratio_information of a sequence header. The library passes on only the shape of a
/// sample that follows from it, for MPEG-2 worked out for the display size.
int aspectCode(const mpeg2_sequence_t& sequence) {
    const std::uint64_t across = sequence.pixel_width;
    const std::uint64_t down = sequence.pixel_height;
    const auto isShape = [&](std::uint64_t width, std::uint64_t height) {
        return across * height == down * width;
    };
    if (across == 0 || down == 0) return 0;  // a code that stands for no shape
    if (sequence.flags & SEQ_FLAG_MPEG2) {
        const std::uint64_t width = sequence.display_width;
        const std::uint64_t height = sequence.display_height;
        if (isShape(4 * height, 3 * width)) return 2;
        if (isShape(16 * height, 9 * width)) return 3;
        if (isShape(221 * height, 100 * width)) return 4;
        return 1;
    }
    // ISO/IEC 11172-2, 2.4.3.2, with the library's own values for the television codes
    constexpr std::pair<int, std::pair<int, int>> kTelevisionCodes[] = {
        {1, {1, 1}}, {3, {64, 45}}, {6, {32, 27}}, {8, {59, 54}}, {12, {10, 11}}};
    for (const auto& [code, shape] : kTelevisionCodes) {
        if (isShape(shape.first, shape.second)) return code;
    }
    for (int code = 2; code < 15; ++code) {
        if (isShape(2000, 88 * code + 1171)) return code;
    }
    return 0;
}

/// What the sequence header says of the stream's rate, in bit/s, or -1 for "unknown". Its
/// bit_rate_value counts 400 bit/s, and all ones stands for no rate (ISO/IEC 13818-2, 6.3.3); the
/// library gives the rate in bytes, and 0 for that code in MPEG-1.
int nominalBitRate(const mpeg2_sequence_t* sequence) {
    constexpr std::uint32_t kUnknownRateCode = 0x3FFFF;
    constexpr std::uint32_t kBytesPerSecondPerCode = 400 / 8;
    if (!sequence) return 0;
    if (sequence->byte_rate == kUnknownRateCode * kBytesPerSecondPerCode) return -1;
    return static_cast<int>(std::min<std::uint64_t>(sequence->byte_rate * 8ULL, INT_MAX));
}

mpeg2dec_t* openLibrary() {
    const bool hasMmx = SDL_HasMMX();
    if (hasMmx) logLine("mpeg_decoder: Detected MMX capable CPU");
    mpeg2_accel(hasMmx ? MPEG2_ACCEL_X86_MMX : 0);
    mpeg2dec_t* library = mpeg2_init();
    if (!library) throw std::bad_alloc();
    return library;
}

class MpegCodec {
public:
    MpegCodec(PictureFeed& feed, const std::stop_token& stop) : feed(feed), stop(stop) {}

    void decode(const AccessUnit& unit);
    void finish() { parse(kSequenceEndCode); }

private:
    void parse(ByteView bytes);
    bool handle(mpeg2_state_t state);
    bool beginSequence();
    bool supplyPicture();
    void display();
    void giveBack(const mpeg2_fbuf_t* frame);
    void giveBackAll();

    PictureFeed& feed;
    const std::stop_token& stop;
    const Handle<mpeg2dec_t, mpeg2_close> library{openLibrary()};
    const mpeg2_info_t& info = *mpeg2_info(library.get());

    /// The pool picture in each of the library's three frame records. Damage can make the library
    /// forget to report a discard, but a record that it fills anew has given up its old picture.
    std::map<const mpeg2_fbuf_t*, Picture> held;
    bool showing = false;
    bool sawIntraPicture = false;
    bool refusedChroma = false;
};

void MpegCodec::decode(const AccessUnit& unit) {
    mpeg2_tag_picture(library.get(), unit.pts, 0);
    parse(unit.data);
}

void MpegCodec::parse(ByteView bytes) {
    auto* begin = const_cast<std::uint8_t*>(bytes.data());  // only read
    mpeg2_buffer(library.get(), begin, begin + bytes.size());
    for (mpeg2_state_t state; (state = mpeg2_parse(library.get())) != STATE_BUFFER;) {
        if (handle(state)) continue;
        // What cannot be decoded may be no more than a damaged header: wait for the next.
        mpeg2_reset(library.get(), 1);
        giveBackAll();
        return;
    }
}

bool MpegCodec::handle(mpeg2_state_t state) {
    switch (state) {
    case STATE_SEQUENCE: return beginSequence();
    case STATE_PICTURE: return supplyPicture();
    case STATE_SLICE:
    case STATE_END:
    case STATE_INVALID_END:
        display();
        giveBack(info.discard_fbuf);
        return true;
    default: return true;
    }
}

bool MpegCodec::beginSequence() {
    giveBackAll();
    const bool wasRefused = refusedChroma;
    refusedChroma = info.sequence->height == info.sequence->chroma_height;
    if (refusedChroma) {
        if (!wasRefused) logLine("mpeg_decoder: Mpeg 4:2:2 not supported!");
        return false;
    }
    mpeg2_custom_fbuf(library.get(), 1);
    return supplyPicture() && supplyPicture();  // the two reference pictures
}

bool MpegCodec::supplyPicture() {
    const mpeg2_sequence_t& sequence = *info.sequence;
    auto picture = feed.sink.allocPicture(
        {.pitch = static_cast<int>(sequence.width), .lines = static_cast<int>(sequence.height)},
        stop);
    if (!picture) return false;

    const int width = static_cast<int>(sequence.picture_width);
    const int height = static_cast<int>(sequence.picture_height);
    const bool isMpeg2 = sequence.flags & SEQ_FLAG_MPEG2;
    picture->format = {width, height,
                       mpegDisplayAspect(isMpeg2, aspectCode(sequence), width, height)};
    picture->duration = sequence.frame_period / kFramePeriodsPerMs;

    // In the order of "IYUV", which this decoder announces: U first.
    std::uint8_t* planes[] = {picture->luma, picture->firstChroma, picture->secondChroma};
    mpeg2_set_buf(library.get(), planes, nullptr);
    giveBack(info.current_fbuf);
    held[info.current_fbuf] = *picture;
    return true;
}

void MpegCodec::display() {
    const auto found = held.find(info.display_fbuf);
    if (found == held.end() || !info.display_picture) return;

    // The first pictures may refer to others that were never received. A P picture is past that,
    // and so is a second I picture.
    const unsigned type = info.display_picture->flags & PIC_MASK_CODING_TYPE;
    if (type == PIC_FLAG_CODING_TYPE_I) {
        showing |= std::exchange(sawIntraPicture, true);
    } else {
        showing |= type != PIC_FLAG_CODING_TYPE_B;
    }
    if (!showing) return;

    Picture& picture = found->second;
    const bool tagged = info.display_picture->flags & PIC_FLAG_TAGS;
    picture.pts = tagged ? info.display_picture->tag : kNoTime;
    feed.queue(picture, nominalBitRate(info.sequence));
}

void MpegCodec::giveBack(const mpeg2_fbuf_t* frame) {
    if (const auto node = held.extract(frame)) feed.sink.releasePicture(node.mapped().index);
}

void MpegCodec::giveBackAll() {
    while (!held.empty()) giveBack(held.begin()->first);
}

}  // namespace

double mpegDisplayAspect(bool isMpeg2, int code, int width, int height) {
    const double withSquareSamples = static_cast<double>(width) / height;
    if (code == 1) return withSquareSamples;
    if (code == 3) return 16.0 / 9;
    if (isMpeg2) return code == 4 ? 2.21 : 4.0 / 3;
    if (code == 6) return 16.0 / 9;
    if (code == 0 || code == 8 || code == 12 || code == 15) return 4.0 / 3;
    return withSquareSamples * 2000 / (88 * code + 1171);  // ISO/IEC 11172-2, 2.4.3.2
}

void mpeg_decoder::decode(const std::stop_token& stop) {
    PictureFeed feed(*output.pictures, context.observer);
    MpegCodec codec(feed, stop);
    feed.play("mpeg_decoder", fifo, codec, stop);
}

}  // namespace ombrix
