#pragma once

#include "pipeline/decode/decoder.h"

namespace ombrix {

/// AC-3 audio, decoded by liba52 and mixed down to Dolby Surround compatible stereo.
class ac3_audio : public Decoder {
public:
    explicit ac3_audio(const DecoderSetup& setup) : Decoder(setup) {}

private:
    void decode(const std::stop_token& stop) override;
};

}  // namespace ombrix
