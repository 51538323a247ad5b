#pragma once

#include <array>
#include <string>

extern "C" {
#include <libpostproc/postprocess.h>
}

#include "pipeline/core/aligned_buffer.h"
#include "pipeline/core/handle.h"
#include "video/deinterlace/deinterlacer.h"

namespace ombrix {

/// Filters frames through libpostproc on their way from a deinterlacer into an output.
class PostProcessor {
public:
    /// The mode is a text in libpostproc's syntax.
    explicit PostProcessor(const std::string& modeText);

    /// Deinterlaces, filters and writes a frame that `postProcessable` takes. False, with nothing
    /// written, when the library does not accept the mode or cannot be made ready for the frame.
    bool write(const Deinterlacer& deinterlacer, const TargetPlanes& target,
               const SourcePlanes& source, const DeinterlaceParams& params);

private:
    bool prepare(const DeinterlaceParams& params);

    const std::unique_ptr<Deinterlacer> weave = createDeinterlacer(DEINT_WEAVE);  // a plain copy
    const Handle<pp_mode, pp_free_mode> ppMode;
    Handle<pp_context, pp_free_context> ppContext;
    DeinterlaceParams ppParams;  // into the scratch planes, for which they and the context are made
    std::array<AlignedBuffer, 3> deinterlaced;
    std::array<AlignedBuffer, 3> filtered;
};

}  // namespace ombrix
