#pragma once

#include <memory>

#include "platform/window.h"

namespace ombrix::platform {

/// An OpenGL context of its own for a window that somebody else made, through a connection of
/// its own to the display server. One thread at a time uses it, and nothing of the window's owner
/// ever holds it, so neither sees the other's current context.
class GlContext {
public:
    /// For windows of that one's visual, or of the screen's default one, which windows have unless
    /// their makers chose another. Null where they cannot be drawn into with OpenGL.
    static std::unique_ptr<GlContext> create(NativeWindow window = 0);

    GlContext(const GlContext&) = delete;
    ~GlContext();

    /// Makes it current on the calling thread, drawing into a window of its visual. The objects
    /// it made stay from one window to the next.
    bool bind(NativeWindow window);

    /// Lets go of the window, which its owner may then destroy.
    void release();

    /// Shows what was drawn since the last swap.
    void swap() const;

    /// An entry point of the driver's, or null.
    static void* function(const char* name);

private:
    struct Connection;

    GlContext(std::unique_ptr<Connection> connection, void* context);

    const std::unique_ptr<Connection> connection;
    void* const context;
    NativeWindow target = 0;
};

}  // namespace ombrix::platform
