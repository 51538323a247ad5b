#pragma once

#include <GL/glx.h>

#include <memory>

namespace ombrix::d3d9 {

/// The module's own connection to the display server.
using Connection = std::shared_ptr<Display>;

/// An OpenGL context that draws into a back buffer of any size and shows that in a window of
/// somebody else's. It stays current on the thread that made it, and its objects end with it.
class GlSurface {
public:
    /// Null when the window cannot be drawn into with OpenGL 3.
    static std::shared_ptr<GlSurface> create(Connection display, Window window);

    GlSurface(Connection display, GLXContext context);
    GlSurface(const GlSurface&) = delete;
    ~GlSurface();

    /// Moves to a window of the first one's visual, which may be gone by now, and makes a back
    /// buffer of that size the target of all drawing.
    bool reset(Window newWindow, int backWidth, int backHeight);

    void present() const;

    int width() const { return bufferWidth; }
    int height() const { return bufferHeight; }

private:
    const Connection display;
    const GLXContext context;
    Window window = 0;
    GLuint framebuffer = 0;
    GLuint backBuffer = 0;
    int bufferWidth = 0;
    int bufferHeight = 0;
};

}  // namespace ombrix::d3d9
