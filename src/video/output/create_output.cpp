#include "video/output/output.h"
#include "video/output/overlay.h"

namespace ombrix {

std::unique_ptr<Output> createOutput(OutputMode, const OutputOptions& options) {
    return std::make_unique<Overlay>(options);
}

}  // namespace ombrix
