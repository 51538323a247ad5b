/*
 * Gives a window made elsewhere an OpenGL context over a private X connection. GlContext::create
 * opens the connection and makes a context for the window's visual; bind then makes it current and
 * sets the swap interval, swap shows the frame, and release detaches from the window. `target` is
 * the bound window, and zero turns swap and release into no-ops.
 */
#include "platform/gl_context.h"

#include <GL/glx.h>

#include <string_view>

#include "platform/d3d9/glx_context.h"

namespace ombrix::platform {
namespace {

using SwapIntervalExt = void (*)(Display*, GLXDrawable, int);
using SwapIntervalMesa = int (*)(unsigned);

bool offers(Display* display, std::string_view extension) {
    const char* text = glXQueryExtensionsString(display, DefaultScreen(display));
    return text && std::string_view(text).find(extension) != std::string_view::npos;
}

/// One picture a refresh, where the driver is able to wait for that.
void waitForRefresh(Display* display, GLXDrawable window) {
    // The extension list is asked first because glXGetProcAddressARB may return a pointer even for
    // a function the driver does not support.
    if (offers(display, "GLX_EXT_swap_control")) {
        if (auto* set =
                reinterpret_cast<SwapIntervalExt>(GlContext::function("glXSwapIntervalEXT"))) {
            set(display, window, 1);
        }
    } else if (offers(display, "GLX_MESA_swap_control")) {
        if (auto* set =
                reinterpret_cast<SwapIntervalMesa>(GlContext::function("glXSwapIntervalMESA"))) {
            set(1);
        }
    }
}

}  // namespace

// Closes the display when destroyed; a copy would close it a second time, so copying is deleted.
struct GlContext::Connection {
    explicit Connection(Display* opened) : display(opened) {}
    Connection(const Connection&) = delete;
    ~Connection() { XCloseDisplay(display); }

    Display* const display;
};

std::unique_ptr<GlContext> GlContext::create(NativeWindow window) {
    Display* opened = XOpenDisplay(nullptr);
    if (!opened) return nullptr;
    // From here on the display has an owner, so each early return below closes it.
    auto connection = std::make_unique<Connection>(opened);
    Display* display = connection->display;
    XWindowAttributes attributes;
    // The attributes are filled in only when a window was given; without one the default visual is
    // used below and they are never read.
    if (window && !XGetWindowAttributes(display, window, &attributes)) return nullptr;
    GLXContext context = createGlxContext(
        display, window ? attributes.visual : DefaultVisual(display, DefaultScreen(display)));
    if (!context) return nullptr;
    return std::unique_ptr<GlContext>(new GlContext(std::move(connection), context));
}

GlContext::GlContext(std::unique_ptr<Connection> connection, void* context)
    : connection(std::move(connection)), context(context) {}

GlContext::~GlContext() {
    // A context that is still current would not be destroyed at once. The connection is a member,
    // so it outlives this body and is still open for both calls.
    release();
    glXDestroyContext(connection->display, static_cast<GLXContext>(context));
}

bool GlContext::bind(NativeWindow window) {
    if (!window || !glXMakeCurrent(connection->display, window, static_cast<GLXContext>(context))) {
        return false;
    }
    target = window;
    // This has to follow glXMakeCurrent, since the Mesa variant takes no window and applies to the
    // current context.
    waitForRefresh(connection->display, window);
    return true;
}

void GlContext::release() {
    if (!target) return;
    // This affects only the calling thread, so it must be the one that called bind.
    glXMakeCurrent(connection->display, None, nullptr);
    target = 0;
    XSync(connection->display, False);  // the owner destroys the window through another connection
}

void GlContext::swap() const {
    if (!target) return;
    glXSwapBuffers(connection->display, target);
}

void* GlContext::function(const char* name) {
    return reinterpret_cast<void*>(glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name)));
}

}  // namespace ombrix::platform
