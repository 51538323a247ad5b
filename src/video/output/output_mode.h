#pragma once

namespace ombrix {

enum OutputMode {
    MODE_OVERLAY = 0,
    MODE_GDI = 1,
    MODE_OPENGL = 3,
    MODE_OPENGL_NOPBO = 4,
    MODE_DIRECT3D = 5,
};

/// Whether the video window must carry an OpenGL context for this output.
constexpr bool needsOpenGLWindow(OutputMode mode) {
    return mode == MODE_OPENGL || mode == MODE_OPENGL_NOPBO;
}

}  // namespace ombrix
