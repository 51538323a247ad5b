#include "pipeline/decode/libav_decoder.h"

#include <climits>
#include <cmath>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/pixdesc.h>
}

#include "pipeline/core/handle.h"
#include "pipeline/core/log.h"
#include "pipeline/decode/picture_feed.h"

namespace ombrix {
namespace {

static_assert(FIFO::kReadAheadBytes >= AV_INPUT_BUFFER_PADDING_SIZE);

constexpr AVCodecID codecId = AV_CODEC_ID_H264;
constexpr int kPitchAlignment = 128;  // leaves the chroma lines aligned for the widest vectors
constexpr double kDefaultDurationMs = 40;
constexpr double kDurationUnitsPerMs = 1e6;        // a packet's duration is an integer: nanoseconds
constexpr std::size_t kMaxPictureBytes = 8 << 20;  // coded; beyond it the parser only hoards junk

template <typename T, void (*release)(T**)>
void releaseByAddress(T* object) {
    release(&object);
}

template <typename T, void (*release)(T**)>
using AvHandle = Handle<T, releaseByAddress<T, release>>;

/// What lies behind a frame's buffer: a picture of the pool or, with index -1, a spare block.
struct Backing {
    PictureSink& sink;
    Picture picture;
    AlignedBuffer spare;
};

void libav_release_buffer(void* opaque, std::uint8_t*) {
    const std::unique_ptr<Backing> backing(static_cast<Backing*>(opaque));
    if (!backing->spare) backing->sink.releasePicture(backing->picture.index);
}

class H264Codec {
public:
    H264Codec(PictureFeed& feed, const std::stop_token& stop) : feed(feed), stop(stop) {}

    bool open();
    void decode(const AccessUnit& unit);
    void finish();

private:
    static int libav_get_buffer(AVCodecContext* context, AVFrame* frame, int flags);
    std::unique_ptr<Backing> takeBacking(BlockSize size);
    bool acceptFormat(AVPixelFormat format);
    std::size_t parse(std::span<const std::uint8_t> bytes, std::int64_t pts);
    void send(const AVPacket* coded);
    void queueFrame();

    PictureFeed& feed;
    const std::stop_token& stop;
    AvHandle<AVCodecContext, avcodec_free_context> context;
    const AvHandle<AVFrame, av_frame_free> frame{av_frame_alloc()};
    const AvHandle<AVPacket, av_packet_free> packet{av_packet_alloc()};

    /// A PES packet may hold a part of a picture, or several; this finds where each one ends.
    Handle<AVCodecParserContext, av_parser_close> parser;
    std::size_t bytesInParser = 0;

    AVPixelFormat lastFormat = AV_PIX_FMT_NONE;
    BlockSize lastPoolSize;
};

bool H264Codec::open() {
    av_log_set_level(AV_LOG_QUIET);
    const AVCodec* codec = avcodec_find_decoder(codecId);
    parser.reset(av_parser_init(codecId));
    if (!codec || !parser) {
        logLine("libav_decoder: Unable to find a suitable codec!");
        return false;
    }
    context.reset(avcodec_alloc_context3(codec));
    if (!context || !frame || !packet) throw std::bad_alloc();
    context->opaque = this;
    context->bit_rate = 0;  // what an encoder aims at, until a stream says otherwise
    context->get_buffer2 = libav_get_buffer;
    context->thread_count = 1;    // the callbacks belong on this thread
    context->apply_cropping = 0;  // the renderer crops
    if (avcodec_open2(context.get(), codec, nullptr) < 0) {
        logLine("libav_decoder: Unable to open codec");
        return false;
    }
    return true;
}

int H264Codec::libav_get_buffer(AVCodecContext* context, AVFrame* frame, int) {
    auto& self = *static_cast<H264Codec*>(context->opaque);
    if (!self.acceptFormat(static_cast<AVPixelFormat>(frame->format))) return AVERROR(ENOSYS);

    int width = frame->width;
    int height = frame->height;
    int alignments[AV_NUM_DATA_POINTERS];
    avcodec_align_dimensions2(context, &width, &height, alignments);
    const BlockSize size{roundUp(width, kPitchAlignment), roundUp(height, 2)};

    auto backing = self.takeBacking(size);
    if (!backing) return AVERROR(ENOMEM);
    const Picture& picture = backing->picture;
    frame->buf[0] =
        av_buffer_create(picture.luma, size.bytes(), libav_release_buffer, backing.get(), 0);
    if (!frame->buf[0]) {
        libav_release_buffer(backing.release(), nullptr);
        return AVERROR(ENOMEM);
    }
    static_cast<void>(backing.release());  // the frame's buffer owns it now

    // In the order of "IYUV", which this decoder announces: U first.
    frame->data[0] = picture.luma;
    frame->data[1] = picture.firstChroma;
    frame->data[2] = picture.secondChroma;
    frame->linesize[0] = size.pitch;
    frame->linesize[1] = frame->linesize[2] = size.pitch / 2;
    return 0;
}

bool H264Codec::acceptFormat(AVPixelFormat format) {
    const bool accepted = format == AV_PIX_FMT_YUV420P || format == AV_PIX_FMT_YUVJ420P;
    if (!accepted && format != lastFormat) {
        logLine("libav_decoder: Pixel format %s not supported!", av_get_pix_fmt_name(format));
    }
    lastFormat = format;
    return accepted;
}

std::unique_ptr<Backing> H264Codec::takeBacking(BlockSize size) {
    if (const auto picture = feed.sink.allocPicture(size, stop)) {
        lastPoolSize = size;
        return std::make_unique<Backing>(Backing{feed.sink, *picture});
    }
    // A codec that holds the whole pool lets go only by decoding on. A size that the pool has
    // never granted is one that it refuses.
    if (size != lastPoolSize || stop.stop_requested()) return nullptr;
    AlignedBuffer spare(size.bytes() + AV_INPUT_BUFFER_PADDING_SIZE);
    const Picture picture = Picture::inBlock(spare.data(), size);
    return std::make_unique<Backing>(Backing{feed.sink, picture, std::move(spare)});
}

void H264Codec::decode(const AccessUnit& unit) {
    std::int64_t pts = unit.pts == kNoTime ? AV_NOPTS_VALUE : unit.pts;
    for (auto rest = unit.data; !rest.empty() && !stop.stop_requested(); pts = AV_NOPTS_VALUE) {
        rest = rest.subspan(parse(rest, pts));
    }
    if (bytesInParser > kMaxPictureBytes) {
        parser.reset(av_parser_init(codecId));
        if (!parser) throw std::bad_alloc();
        bytesInParser = 0;
    }
}

void H264Codec::finish() {
    parse({}, AV_NOPTS_VALUE);
    send(nullptr);
}

/// Decodes the picture that these bytes complete, if any, and returns how many were used.
std::size_t H264Codec::parse(std::span<const std::uint8_t> bytes, std::int64_t pts) {
    const int used =
        av_parser_parse2(parser.get(), context.get(), &packet->data, &packet->size, bytes.data(),
                         static_cast<int>(bytes.size()), pts, AV_NOPTS_VALUE, 0);
    bytesInParser += used;
    if (packet->size > 0) {
        bytesInParser = 0;
        packet->pts = parser->pts;
        // What the parser has read of these bytes, and not yet of those behind them. The decoder
        // lags: at a change of rate it still holds pictures of the rate before.
        const AVRational rate = context->framerate;
        packet->duration = rate.num > 0 && rate.den > 0
                               ? std::llround(kDurationUnitsPerMs * 1000 / av_q2d(rate))
                               : 0;
        send(packet.get());
    }
    return used;
}

void H264Codec::send(const AVPacket* coded) {
    avcodec_send_packet(context.get(), coded);  // a picture that fails is simply missing
    while (avcodec_receive_frame(context.get(), frame.get()) >= 0) {
        queueFrame();
        av_frame_unref(frame.get());
    }
}

void H264Codec::queueFrame() {
    const auto& backing = *static_cast<Backing*>(av_buffer_get_opaque(frame->buf[0]));
    std::optional<Picture> picture = backing.picture;
    if (backing.spare) {
        picture = feed.sink.allocPicture(backing.picture.block, stop);
        if (!picture) return;
        std::copy_n(backing.picture.luma, picture->block.bytes(), picture->luma);
    }

    PictureFormat& format = picture->format;
    format.left = static_cast<int>(frame->crop_left);
    format.top = static_cast<int>(frame->crop_top);
    format.width = frame->width - format.left - static_cast<int>(frame->crop_right);
    format.height = frame->height - format.top - static_cast<int>(frame->crop_bottom);
    const AVRational sample = frame->sample_aspect_ratio;
    format.aspect = h264DisplayAspect(format.width, format.height,
                                      sample.num > 0 && sample.den > 0 ? av_q2d(sample) : 1);

    picture->duration =
        frame->pkt_duration > 0 ? frame->pkt_duration / kDurationUnitsPerMs : kDefaultDurationMs;
    picture->pts = frame->pts == AV_NOPTS_VALUE ? kNoTime : static_cast<StreamTime>(frame->pts);
    const std::int64_t bitRate = context->bit_rate > 0 ? context->bit_rate : -1;
    feed.queue(*picture, static_cast<int>(std::min<std::int64_t>(bitRate, INT_MAX)));
    if (backing.spare) feed.sink.releasePicture(picture->index);
}

}  // namespace

void libav_decoder::decode(const std::stop_token& stop) {
    PictureFeed feed(*output.pictures, context.observer);
    H264Codec codec(feed, stop);
    if (codec.open()) feed.play("libav_decoder", fifo, codec, stop);
}

}  // namespace ombrix
