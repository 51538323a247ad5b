#pragma once

#include "pipeline/decode/decoder.h"
#include "pipeline/stream_table.h"

namespace ombrix {

/// Makes and announces the decoder that a stream's type calls for; none for any other type.
Decoder::Ptr createDecoder(const stream_entry& stream, const PipelineContext& context,
                           bool fileMode);

}  // namespace ombrix
