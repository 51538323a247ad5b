/*
 * Makes the output for a mode and gives the caller ownership; the first test relies on the numeric
 * order of the modes, and whatever neither test catches gets Direct3D.
 */
#include "video/output/direct3d.h"
#include "video/output/opengl.h"
#include "video/output/overlay.h"

namespace ombrix {

std::unique_ptr<Output> createOutput(OutputMode mode, const OutputOptions& options) {
    if (mode <= MODE_GDI) return std::make_unique<Overlay>(options);
    if (mode == MODE_OPENGL || mode == MODE_OPENGL_NOPBO) {
        return std::make_unique<OpenGL>(options, mode == MODE_OPENGL);
    }
    return std::make_unique<Direct3D>(options);
}

}  // namespace ombrix
