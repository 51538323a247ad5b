/*
 * Waits on a separate thread until the X screen's tray selection has an owner, then runs the
 * callback on that thread. The wait sleeps in poll on the X connection and on an eventfd that a
 * stop request writes to, so it needs no timeout. A stop during the wait, or a missing display,
 * ends the thread without the callback.
 */
#include "platform/tray.h"

#include <X11/Xlib.h>
#include <poll.h>
#include <sys/eventfd.h>

#include <memory>
#include <string>

#include "platform/file.h"

namespace ombrix::platform {
namespace {

// System Tray Protocol 0.3: a tray owns a selection, and tells the root window when it takes it.
bool awaitTray(const std::stop_token& stop) {
    const std::unique_ptr<Display, int (*)(Display*)> connection(XOpenDisplay(nullptr),
                                                                 XCloseDisplay);
    Display* display = connection.get();
    if (!display) return false;
    const std::string name = "_NET_SYSTEM_TRAY_S" + std::to_string(DefaultScreen(display));
    const Atom selection = XInternAtom(display, name.c_str(), False);
    // Selected before the owner is first asked for: a tray that starts between the question and
    // the wait then still sends an event that ends the wait.
    XSelectInput(display, DefaultRootWindow(display), StructureNotifyMask);

    const Descriptor stopped(eventfd(0, EFD_CLOEXEC));
    // Declared after `stopped` and so destroyed before it, which keeps the callback from writing
    // to a closed descriptor.
    const std::stop_callback onStop(stop, [&] { eventfd_write(stopped.get(), 1); });
    while (XGetSelectionOwner(display, selection) == None) {
        pollfd sources[] = {{ConnectionNumber(display), POLLIN}, {stopped.get(), POLLIN}};
        // The round trip that asks for the owner may already have read events into Xlib's queue,
        // where poll cannot see them.
        if (!XPending(display)) poll(sources, std::size(sources), -1);
        if (stop.stop_requested()) return false;
        for (XEvent event; XPending(display);) XNextEvent(display, &event);
    }
    return true;
}

}  // namespace

std::jthread watchForTray(std::function<void()> onTray) {
    return std::jthread([onTray = std::move(onTray)](const std::stop_token& stop) {
        if (awaitTray(stop)) onTray();
    });
}

}  // namespace ombrix::platform
