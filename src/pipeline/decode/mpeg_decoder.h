#pragma once

#include "pipeline/decode/decoder.h"

namespace ombrix {

/// MPEG-1 and MPEG-2 video, decoded by libmpeg2 straight into pictures of the pool.
class mpeg_decoder : public Decoder {
public:
    explicit mpeg_decoder(const DecoderSetup& setup) : Decoder(setup) {}

private:
    void decode(const std::stop_token& stop) override;
};

/// The display aspect that a sequence header's aspect_ratio_information stands for.
double mpegDisplayAspect(bool isMpeg2, int code, int width, int height);

}  // namespace ombrix
