/*
 * Owns an OpenGL context whose drawing goes to an offscreen back buffer, which is then stretched
 * over a window. Creation checks the context and makes the buffer objects, reset gives them a size
 * and a window, and present relies on both. The objects belong to the context and not to the
 * window, so they survive a move to another one.
 */
#include "platform/d3d9/gl_surface.h"

#include <cstdlib>

#include "platform/d3d9/glx_context.h"

namespace ombrix::d3d9 {
namespace {

constexpr int kLeastGlVersion = 3;  // framebuffer objects

// The context takes the window's own visual, as GLX requires the two to match.
GLXContext createContext(Display* display, Window window) {
    XWindowAttributes attributes;
    if (!window || !XGetWindowAttributes(display, window, &attributes)) return nullptr;
    return platform::createGlxContext(display, attributes.visual);
}

}  // namespace

std::shared_ptr<GlSurface> GlSurface::create(Connection display, Window window) {
    const GLXContext context = createContext(display.get(), window);
    if (!context) return nullptr;
    // From here the surface owns the context, so the early returns below destroy it.
    auto surface = std::make_shared<GlSurface>(display, context);
    if (!glXMakeCurrent(display.get(), window, context)) return nullptr;
    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    // atoi stops at the first dot: "4.6" gives 4.
    if (!version || std::atoi(version) < kLeastGlVersion) return nullptr;
    glGenFramebuffers(1, &surface->framebuffer);
    glGenRenderbuffers(1, &surface->backBuffer);
    return surface;
}

GlSurface::GlSurface(Connection display, GLXContext context)
    : display(std::move(display)), context(context) {}

GlSurface::~GlSurface() {
    // GLX puts off destroying a context that is still current.
    glXMakeCurrent(display.get(), None, nullptr);
    glXDestroyContext(display.get(), context);
}

bool GlSurface::reset(Window newWindow, int backWidth, int backHeight) {
    // Comes first, as the calls below act on the current context; on failure the old window and
    // size are kept.
    if (!glXMakeCurrent(display.get(), newWindow, context)) return false;
    window = newWindow;
    bufferWidth = backWidth;
    bufferHeight = backHeight;
    glBindRenderbuffer(GL_RENDERBUFFER, backBuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGB8, bufferWidth, bufferHeight);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, backBuffer);
    glViewport(0, 0, bufferWidth, bufferHeight);
    return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

void GlSurface::present() const {
    Window root;
    int x, y;
    unsigned windowWidth, windowHeight, border, depth;
    XGetGeometry(display.get(), window, &root, &x, &y, &windowWidth, &windowHeight, &border,
                 &depth);
    // Only the drawing side moves to the window; reading stays with the back buffer, the source of
    // the copy.
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, bufferWidth, bufferHeight, 0, 0, windowWidth, windowHeight,
                      GL_COLOR_BUFFER_BIT, GL_LINEAR);
    glFlush();  // all that a window without a second buffer needs
    glXSwapBuffers(display.get(), window);
    XSync(display.get(), False);  // its owner may destroy the window next
    // Later draws must land in the back buffer again.
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
}

}  // namespace ombrix::d3d9
