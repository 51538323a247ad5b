#include "pipeline/decode/libds_decoder.h"

#include <algorithm>

#include "pipeline/core/log.h"
#include "pipeline/decode/h264_sps.h"
#include "pipeline/decode/picture_feed.h"
#include "pipeline/dshow/video_decoder.h"

namespace ombrix {
namespace {

using dshow::DS_VideoDecoder;

constexpr com::GUID kCodecClassId{
    0x09571A4B, 0xF1FE, 0x4C60, {0x97, 0x60, 0xDE, 0x6D, 0x31, 0x0C, 0x7C, 0x31}};
constexpr int kYv12BitsPerPixel = 12;
constexpr int kMaxSidePixels = 4096;
constexpr double kMaxDurationMs = INT32_MAX;  // the most that two stream times can differ by

/// Ends the thread. The reason has been logged.
struct CodecUnusable {};

/// Where the payload of the unit's sequence parameter set begins, or -1.
int findParameterSet(std::span<const std::uint8_t> unit) {
    // The first start code of a stream has lost a byte in the demultiplexer.
    if (unit.size() >= 4) {
        const std::uint8_t restored[] = {0, unit[0], unit[1], unit[2], unit[3]};
        if (h264_find_nal(restored, kNalSequenceParameterSet) > 0) return 4;
    }
    return h264_find_nal(unit, kNalSequenceParameterSet);
}

class HostedCodec {
public:
    HostedCodec(const std::string& codecFile, PictureFeed& feed, const std::stop_token& stop);

    void decode(const AccessUnit& unit);

    /// The codec delivers only in answer to a unit, so what it still holds stays there.
    void finish() {}

private:
    void readParameterSet(std::span<const std::uint8_t> unit);
    void connectOutput();

    PictureFeed& feed;
    const std::stop_token& stop;
    com::BITMAPINFOHEADER inputFormat{.biSize = sizeof inputFormat,
                                      .biWidth = 1920,
                                      .biHeight = 1088,
                                      .biCompression = com::makeFourcc("AVC1")};
    const std::unique_ptr<DS_VideoDecoder> decoder;
    PictureFormat format{.aspect = 16.0 / 9};  // has no size before the first parameter set
    double durationMs = 40;
};

HostedCodec::HostedCodec(const std::string& codecFile, PictureFeed& feed,
                         const std::stop_token& stop)
    : feed(feed),
      stop(stop),
      decoder(DS_VideoDecoder::Create(codecFile, kCodecClassId, inputFormat)) {
    if (!decoder) throw CodecUnusable();
    connectOutput();
    decoder->Start();
}

void HostedCodec::connectOutput() {
    if (decoder->SetOutputFormat(kYv12BitsPerPixel, com::makeFourcc("YV12"), &inputFormat)) return;
    logLine("libds_decoder: No YV12 output connection for %dx%d!", inputFormat.biWidth,
            inputFormat.biHeight);
    throw CodecUnusable();
}

void HostedCodec::readParameterSet(std::span<const std::uint8_t> unit) {
    SpsInfo sps{unit, findParameterSet(unit)};
    if (sps.start < 0) return;
    h264_parse_sps(sps);
    const auto [shorter, longer] = std::minmax(sps.width, sps.height);
    if (shorter <= 0 || longer > kMaxSidePixels) return;

    if (sps.width != format.width || sps.height != format.height) {
        logLine("libds_decoder: New picture size: %dx%d, time: %.2f", sps.width, sps.height,
                sps.duration);
        inputFormat.biWidth = format.width = sps.width;
        inputFormat.biHeight = format.height = sps.height;
        connectOutput();
    }
    if (sps.sar > 0) format.aspect = h264DisplayAspect(format.width, format.height, sps.sar);
    if (sps.duration > 0 && sps.duration <= kMaxDurationMs) durationMs = sps.duration;
}

void HostedCodec::decode(const AccessUnit& unit) {
    readParameterSet(unit.data);
    if (format.width == 0) return;
    auto picture = feed.sink.allocPicture({format.width, format.height}, stop);
    if (!picture) return;

    dshow::DS_DecodeRequest request{unit.data, {picture->luma, picture->block.bytes()}, unit.pts};
    if (decoder->DecodeInternal(true, request) <= 0) {
        feed.sink.skipPicture(picture->index);
        if (!decoder->ignoresImages()) return;
        logLine("libds_decoder: The codec does not write into the picture buffer!");
        throw CodecUnusable();
    }
    picture->format = format;
    picture->pts = request.time;
    picture->duration = durationMs;
    feed.queue(*picture, -1);
    feed.sink.releasePicture(picture->index);
}

}  // namespace

void libds_decoder::decode(const std::stop_token& stop) {
    try {
        PictureFeed feed(*output.pictures, context.observer);
        HostedCodec codec(codecFile, feed, stop);
        feed.play("libds_decoder", fifo, codec, stop);
    } catch (const CodecUnusable&) {
        logLine("libds_decoder: Cannot open DirectShow codec!");
    }
}

}  // namespace ombrix
