#include <gmock/gmock.h>

#include <functional>

#include "platform/window.h"
#include "support/desktop.h"
#include "support/waiting.h"

// Last, for their macros.
#include <SDL_syswm.h>
#include <X11/Xlib.h>

namespace ombrix::test {
namespace {

/// SDL's window on a desktop and, beside it, the window of another program, which may take the
/// keyboard for a while. SDL's events are looked at only where the test says so.
class KeysAcrossAModeSet : public testing::Test {
protected:
    KeysAcrossAModeSet() {
        setenv("DISPLAY", desktop.environment().at("DISPLAY").c_str(), 1);
        platform::prepareVideoDriver();
        SDL_Init(SDL_INIT_VIDEO | SDL_INIT_NOPARACHUTE);
    }

    ~KeysAcrossAModeSet() override {
        if (other) XCloseDisplay(other);
        SDL_Quit();
    }

    void SetUp() override {
        ASSERT_TRUE(SDL_SetVideoMode(320, 200, 0, SDL_RESIZABLE)) << SDL_GetError();
        ASSERT_TRUE(focus(sdlWindow()));
        other = XOpenDisplay(nullptr);
        ASSERT_TRUE(other);
        const Window window =
            XCreateSimpleWindow(other, DefaultRootWindow(other), 400, 0, 200, 100, 0, 0, 0);
        XStoreName(other, window, "other");
        XMapWindow(other, window);
        XSync(other, False);
        otherWindow = std::to_string(window);
        dropEvents();
    }

    std::string sdlWindow() const { return std::to_string(platform::currentWindow()); }

    bool focus(const std::string& window) const {
        return eventually([&] { return desktop.activate(window); });
    }

    void dropEvents() const {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
        }
    }

    /// Remakes SDL's window as the player does. `meanwhile` happens after the remaking has begun.
    void remake(const std::function<void()>& meanwhile = [] {}) const {
        platform::KeysAcrossModeSet keys;
        meanwhile();
        ASSERT_TRUE(SDL_SetVideoMode(640, 400, 0, SDL_RESIZABLE)) << SDL_GetError();
        keys.modeSet();
    }

    /// Presses of `key` that SDL hands on, once the display server has sent what it has.
    int pressesOf(SDLKey key) const {
        SDL_SysWMinfo info{};
        SDL_VERSION(&info.version);
        if (SDL_GetWMInfo(&info) > 0) XSync(info.info.x11.display, False);  // a round trip
        SDL_PumpEvents();
        SDL_Event events[128];
        const int found = SDL_PeepEvents(events, std::size(events), SDL_GETEVENT, SDL_KEYDOWNMASK);
        return static_cast<int>(std::ranges::count_if(
            std::span(events, std::max(found, 0)),
            [&](const SDL_Event& event) { return event.key.keysym.sym == key; }));
    }

    Desktop desktop;
    Display* other = nullptr;
    std::string otherWindow;
};

// A viewer chooses a menu's item by its letter, and the window is remade while the letter is
// still down: the letter was the menu's, whatever the keyboard shows as the window comes back.
TEST_F(KeysAcrossAModeSet, AKeyPressedForAnotherWindowBeforehandIsNotTheWindowsToo) {
    ASSERT_TRUE(focus(otherWindow));
    desktop.run("xdotool keydown f");
    ASSERT_TRUE(focus(sdlWindow()));
    remake();
    desktop.run("xdotool keyup f");
    EXPECT_EQ(pressesOf(SDLK_f), 0);
}

// While the window is remade the window manager gives the focus elsewhere for a moment, and a
// key typed then comes to the window only as held: it is the window's, and one press of it.
TEST_F(KeysAcrossAModeSet, AKeyPressedWhileTheWindowIsRemadeIsTheWindowsOnce) {
    remake([&] {
        ASSERT_TRUE(focus(otherWindow));
        desktop.run("xdotool keydown Escape");
        ASSERT_TRUE(focus(sdlWindow()));
    });
    desktop.run("xdotool keyup Escape");
    EXPECT_EQ(pressesOf(SDLK_ESCAPE), 1);
}

}  // namespace
}  // namespace ombrix::test
