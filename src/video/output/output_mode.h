/*
 * Numbers the ways of showing frames; 2 names none.
 */
#pragma once

namespace ombrix {

enum OutputMode {
    MODE_OVERLAY = 0,
    MODE_GDI = 1,
    MODE_OPENGL = 3,
    MODE_OPENGL_NOPBO = 4,
    MODE_DIRECT3D = 5,
};

}  // namespace ombrix
