#pragma once

#include "pipeline/decode/decoder.h"

namespace ombrix {

/// H.264 video, decoded by libavcodec straight into pictures of the pool.
class libav_decoder : public Decoder {
public:
    explicit libav_decoder(const DecoderSetup& setup) : Decoder(setup) {}

private:
    void decode(const std::stop_token& stop) override;
};

}  // namespace ombrix
