#pragma once

#include <string>

#include "pipeline/decode/decoder.h"

namespace ombrix {

/// The codec module that takes over H.264 when it lies in the working directory.
inline constexpr char kH264CodecFile[] = "CoreAVCDecoder.ax";

/// H.264 video, decoded by a DirectShow codec straight into pictures of the pool, as YV12.
/// When the codec cannot be used the thread ends, and the stream stays without video.
class libds_decoder : public Decoder {
public:
    libds_decoder(const DecoderSetup& setup, std::string codecFile)
        : Decoder(setup), codecFile(std::move(codecFile)) {}

private:
    void decode(const std::stop_token& stop) override;

    const std::string codecFile;
};

}  // namespace ombrix
