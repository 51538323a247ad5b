#pragma once

#include <GL/glx.h>

#include <memory>

namespace ombrix::platform {

/// A context for drawing with OpenGL into windows of that visual, on a connection of the caller's;
/// null where they cannot be drawn into. The OpenGL output and this module both make their own.
inline GLXContext createGlxContext(Display* display, Visual* visual) {
    if (!glXQueryExtension(display, nullptr, nullptr)) return nullptr;
    XVisualInfo wanted{.visualid = XVisualIDFromVisual(visual)};
    int count = 0;
    const std::unique_ptr<XVisualInfo, int (*)(void*)> info(
        XGetVisualInfo(display, VisualIDMask, &wanted, &count), XFree);
    int usable = False;
    if (!info || glXGetConfig(display, info.get(), GLX_USE_GL, &usable) != 0 || !usable) {
        return nullptr;
    }
    return glXCreateContext(display, info.get(), nullptr, True);
}

}  // namespace ombrix::platform
