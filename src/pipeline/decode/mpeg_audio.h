#pragma once

#include "pipeline/decode/decoder.h"

namespace ombrix {

/// MPEG audio, layers I to III, decoded by libmad.
class mpeg_audio : public Decoder {
public:
    explicit mpeg_audio(const DecoderSetup& setup) : Decoder(setup) {}

private:
    void decode(const std::stop_token& stop) override;
};

}  // namespace ombrix
