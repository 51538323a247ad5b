/*
 * Checks that X errors reach the handler of the thread that caused them if it asked for its own,
 * and the shared handler otherwise.
 */
#include "platform/x_errors.h"

#include <gtest/gtest.h>

#include <thread>

#include "support/desktop.h"

// Last, for its macros.
#include <X11/Xlib.h>

namespace ombrix::test {
namespace {

TEST(XErrors, AThreadWithItsOwnHandlerNeitherTakesNorLosesAnothers) {
    const Desktop desktop;
    const auto provokeError = [&] {
        // Window 1 does not exist, and closing the display waits for the server, so the error has
        // arrived before this returns.
        Display* display = XOpenDisplay(desktop.environment().at("DISPLAY").c_str());
        XMapWindow(display, 1);
        XCloseDisplay(display);
    };
    static int shared = 0, own = 0;
    XSetErrorHandler([](Display*, XErrorEvent*) { return ++shared; });
    std::jthread([&] {
        platform::useOwnErrorHandler();
        XSetErrorHandler([](Display*, XErrorEvent*) { return ++own; });
        provokeError();
    }).join();
    provokeError();
    std::jthread(provokeError).join();
    EXPECT_EQ(own, 1);
    EXPECT_EQ(shared, 2);
}

}  // namespace
}  // namespace ombrix::test
