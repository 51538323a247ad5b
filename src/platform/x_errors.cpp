#include "platform/x_errors.h"

#include <X11/Xlib.h>
#include <dlfcn.h>

#include <atomic>

namespace ombrix::platform {
namespace {

using Handler = std::atomic<XErrorHandler>;  // null: Xlib's default

Handler sharedHandler;
thread_local Handler ownHandler;
thread_local Handler* threadsHandler = &sharedHandler;

int dispatchError(Display* display, XErrorEvent* error);

/// The first call puts dispatchError in its place.
XErrorHandler defaultHandler() {
    static const XErrorHandler original = reinterpret_cast<decltype(&XSetErrorHandler)>(
        dlsym(RTLD_NEXT, "XSetErrorHandler"))(dispatchError);
    return original;
}

int dispatchError(Display* display, XErrorEvent* error) {
    const XErrorHandler handler = *threadsHandler;
    return (handler ? handler : defaultHandler())(display, error);
}

}  // namespace

void useOwnErrorHandler() {
    threadsHandler = &ownHandler;
}

}  // namespace ombrix::platform

// Being in the executable, this is what the libraries call in place of Xlib's.
extern "C" XErrorHandler XSetErrorHandler(XErrorHandler handler) {
    const XErrorHandler fallback = ombrix::platform::defaultHandler();
    const XErrorHandler previous = ombrix::platform::threadsHandler->exchange(handler);
    return previous ? previous : fallback;
}
