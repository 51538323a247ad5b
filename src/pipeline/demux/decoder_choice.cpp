/*
 * Turns a stream's type into a decoder: a constant table pairs each playable type with a log name,
 * buffer sizes and a factory function, and createDecoder() looks the type up and calls that
 * function. The factories build the decoder and hand it to Decoder::announce() together with an
 * overlay format, which stays 0 for the audio kinds.
 */
#include "pipeline/demux/decoder_choice.h"

#include <filesystem>
#include <fstream>

#include "pipeline/core/log.h"
#include "pipeline/decode/ac3_audio.h"
#include "pipeline/decode/libav_decoder.h"
#include "pipeline/decode/libds_decoder.h"
#include "pipeline/decode/mpeg_audio.h"
#include "pipeline/decode/mpeg_decoder.h"

namespace ombrix {
namespace {

template <typename Kind, std::uint32_t fourcc = 0>
Decoder::Ptr make(const DecoderSetup& setup) {
    return Decoder::announce(std::make_unique<Kind>(setup), fourcc);
}

Decoder::Ptr makeH264(const DecoderSetup& setup) {
    std::error_code ignored;
    // With an error code, a failed lookup counts as "no such file" instead of throwing. The file
    // is also opened once, since one that exists but cannot be read must lead to the libav decoder
    // too.
    if (std::filesystem::is_regular_file(kH264CodecFile, ignored) &&
        std::ifstream(kH264CodecFile)) {
        return Decoder::announce(std::make_unique<libds_decoder>(setup, kH264CodecFile),
                                 SDL_YV12_OVERLAY);
    }
    logLine("mpeg_demux: Cannot open DirectShow codec!");
    return make<libav_decoder, SDL_IYUV_OVERLAY>(setup);
}

struct Choice {
    StreamType type;
    const char* pidName;
    std::size_t bufferSize;
    std::size_t fifoEntries;
    Decoder::Ptr (*make)(const DecoderSetup&);
};

constexpr auto makeMpegVideo = make<mpeg_decoder, SDL_IYUV_OVERLAY>;

// A type without a row, such as STREAM_DTS, gets no decoder.
constexpr Choice kChoices[] = {
    {STREAM_MPEG1_VIDEO, "MPEG2_Transport_VideoPID", 0x200000, 64, makeMpegVideo},
    {STREAM_MPEG2_VIDEO, "MPEG2_Transport_VideoPID", 0x200000, 64, makeMpegVideo},
    {STREAM_H264, "h264_Transport_VideoPID", 0x400000, 64, makeH264},
    {STREAM_MPEG1_AUDIO, "MPEG2_Transport_AudioPID", 0x100000, 32, make<mpeg_audio>},
    {STREAM_MPEG2_AUDIO, "MPEG2_Transport_AudioPID", 0x100000, 32, make<mpeg_audio>},
    {STREAM_AC3, "MPEG2_Transport_AudioPID", 0x100000, 32, make<ac3_audio>},
};

}  // namespace

Decoder::Ptr createDecoder(const stream_entry& stream, const PipelineContext& context,
                           bool fileMode) {
    const auto* choice = std::ranges::find(kChoices, stream.type, &Choice::type);
    if (choice == std::end(kChoices)) return nullptr;
    logLine("mpeg_demux: %s set to 0x%x", choice->pidName, stream.pid);
    // Only a failed allocation is turned into nullptr, the same result as for an unlisted type;
    // any other exception reaches the caller.
    try {
        return choice->make({context, fileMode, choice->bufferSize, choice->fifoEntries});
    } catch (const std::bad_alloc&) {
        logLine("EXCEPTION: Decoder: Failed to allocate memory for buffer");
        return nullptr;
    }
}

}  // namespace ombrix
