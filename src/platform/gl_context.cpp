#include "platform/gl_context.h"

#include <GL/glx.h>

namespace ombrix::platform {
namespace {

// SDL does not tell what it made, so this is noted from the thread that lets go of it.
struct Binding {
    Display* display = nullptr;
    GLXDrawable window = 0;
    GLXContext context = nullptr;
} released;

}  // namespace

void SDL_GL_MakeCurrent(int action) {
    if (action == kBindContext) {
        if (released.context) glXMakeCurrent(released.display, released.window, released.context);
    } else if (GLXContext context = glXGetCurrentContext()) {
        released = {glXGetCurrentDisplay(), glXGetCurrentDrawable(), context};
        glXMakeCurrent(released.display, None, nullptr);
        XSync(released.display, False);  // SDL destroys the window through another connection
    }
}

}  // namespace ombrix::platform
