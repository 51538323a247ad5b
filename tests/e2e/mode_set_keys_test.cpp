#include <gmock/gmock.h>

#include <functional>
#include <map>
#include <set>

#include "platform/key_names.h"
#include "platform/window.h"
#include "support/desktop.h"
#include "support/waiting.h"

// Last, for their macros.
#include <SDL_syswm.h>
#include <X11/XKBlib.h>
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

    /// Remakes SDL's window as the player does. `meanwhile` happens after the remaking has begun,
    /// `afterwards` once SDL has made the window and before it is told.
    void remake(
        const std::function<void()>& meanwhile = [] {},
        const std::function<void()>& afterwards = [] {}) const {
        platform::KeysAcrossModeSet keys;
        meanwhile();
        ASSERT_TRUE(SDL_SetVideoMode(640, 400, 0, SDL_RESIZABLE)) << SDL_GetError();
        afterwards();
        keys.modeSet();
    }

    /// SDL's own connection to the display server.
    static Display* sdlDisplay() {
        SDL_SysWMinfo info{};
        SDL_VERSION(&info.version);
        return SDL_GetWMInfo(&info) > 0 ? info.info.x11.display : nullptr;
    }

    /// The presses that SDL hands on, once the display server has sent what it has.
    static std::vector<SDL_Event> pressesQueued() {
        if (Display* display = sdlDisplay()) XSync(display, False);  // a round trip
        SDL_PumpEvents();
        SDL_Event events[128];
        const int found = SDL_PeepEvents(events, std::size(events), SDL_GETEVENT, SDL_KEYDOWNMASK);
        return {events, events + std::max(found, 0)};
    }

    /// Those of `key`.
    static int pressesOf(SDLKey key) {
        return static_cast<int>(std::ranges::count_if(
            pressesQueued(), [&](const SDL_Event& event) { return event.key.keysym.sym == key; }));
    }

    Desktop desktop;
    Display* other = nullptr;
    std::string otherWindow;
};

// A viewer chooses a menu's item by its letter, and the window is remade while the letter is
// still down: the letter was the menu's, whatever the keyboard shows as the window comes back,
// and whether the focus comes back before the remaking or while it goes on.
TEST_F(KeysAcrossAModeSet, AKeyPressedForAnotherWindowBeforehandIsNotTheWindowsToo) {
    for (const bool focusBackFirst : {true, false}) {
        SCOPED_TRACE(focusBackFirst ? "focus back before the remaking" : "focus back during it");
        ASSERT_TRUE(focus(otherWindow));
        desktop.run("xdotool keydown f");
        const auto focusBack = [&] { ASSERT_TRUE(focus(sdlWindow())); };
        if (focusBackFirst) focusBack();
        remake([&] {
            if (!focusBackFirst) focusBack();
        });
        desktop.run("xdotool keyup f");
        EXPECT_EQ(pressesOf(SDLK_f), 0);
    }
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

struct HeldKey {
    const char* name;  // as xdotool calls it
    SDLKey key;
};

void PrintTo(const HeldKey& key, std::ostream* out) {
    *out << key.name;
}

class AKeyHeldAcrossAModeSet : public KeysAcrossAModeSet,
                               public testing::WithParamInterface<HeldKey> {};

// A key typed while the window is remade, as above, is let go while the window manager still has
// the focus elsewhere, before the player has looked at the events: only the keyboard says that it
// is up, and the next press of it is the window's all the same, whatever X calls the key.
TEST_P(AKeyHeldAcrossAModeSet, ComesThroughWhenNextPressed) {
    const auto [name, key] = GetParam();
    remake(
        [&] {
            ASSERT_TRUE(focus(otherWindow));
            desktop.run(std::string("xdotool keydown ") + name);
            ASSERT_TRUE(focus(sdlWindow()));
        },
        [&] {
            ASSERT_TRUE(focus(otherWindow));
            desktop.run(std::string("xdotool keyup ") + name);
            ASSERT_TRUE(focus(sdlWindow()));
        });
    ASSERT_EQ(pressesOf(key), 1);
    // The main loop's turns, by the last of which a release that went elsewhere would have come.
    platform::HeldKeyCheck heldKeys;
    for (int turn = 0; turn < 3; ++turn) {
        dropEvents();
        heldKeys.check();
    }
    desktop.run(std::string("xdotool key ") + name);
    EXPECT_EQ(pressesOf(key), 1);
}

INSTANTIATE_TEST_SUITE_P(All, AKeyHeldAcrossAModeSet,
                         testing::Values(HeldKey{"Escape", SDLK_ESCAPE},
                                         HeldKey{"Return", SDLK_RETURN}, HeldKey{"Up", SDLK_UP},
                                         HeldKey{"Control_L", SDLK_LCTRL}, HeldKey{"m", SDLK_m}));

// SDL numbers them as X numbers their keysyms, and names each in one way.
TEST(KeyNames, EveryPrintableCharacterOfLatin1IsItsOwnName) {
    const auto isPrintable = [](int c) { return (c >= ' ' && c <= '~') || (c >= 0xa0 && c < 256); };
    std::map<int, std::vector<unsigned long>> names;
    for (const auto [sdl, x] : platform::keyNames()) names[sdl].push_back(x);
    for (int c = 0; c < 256; ++c) {
        if (!isPrintable(c)) continue;
        EXPECT_THAT(names[c], testing::ElementsAre(static_cast<unsigned long>(c))) << "key " << c;
    }
}

// SDL names a key after the first keysym of its keycode, which it hands on as the scancode. Each
// key of the test's keyboard is typed twice, which leaves a lock as it was.
TEST_F(KeysAcrossAModeSet, EveryKeyThatSdlNamesIsNamedSoInTheTable) {
    // Above these come the vendors' keys, such as those that put a desktop to sleep, which SDL
    // does not name.
    constexpr KeySym kLastOfXsOwn = 0xffff;
    // So many keys' presses, releases and shifts fit SDL's queue of 128 events.
    constexpr std::size_t kKeysAtOnce = 10;
    ASSERT_TRUE(focus(sdlWindow()));
    Display* display = sdlDisplay();
    ASSERT_TRUE(display);
    const auto firstName = [&](int code) {
        return XkbKeycodeToKeysym(display, static_cast<KeyCode>(code), 0, 0);
    };
    int firstCode = 0, lastCode = 0;
    XDisplayKeycodes(display, &firstCode, &lastCode);
    std::vector<std::string> typed;
    for (int code = firstCode; code <= lastCode; ++code) {
        const KeySym name = firstName(code);
        if (name == NoSymbol || name > kLastOfXsOwn) continue;
        if (const char* text = XKeysymToString(name)) typed.push_back(text);
    }
    ASSERT_GT(typed.size(), 100u);

    const auto names = platform::keyNames();
    int named = 0;
    for (std::size_t from = 0; from < typed.size(); from += kKeysAtOnce) {
        std::string keys;
        for (const auto& key :
             std::span(typed).subspan(from).first(std::min(kKeysAtOnce, typed.size() - from))) {
            keys += " " + key + " " + key;
        }
        desktop.run("xdotool key --delay 0" + keys);
        for (const SDL_Event& press : pressesQueued()) {
            const SDL_keysym& key = press.key.keysym;
            if (key.sym == SDLK_UNKNOWN) continue;
            ++named;
            const platform::KeyName name{key.sym, firstName(key.scancode)};
            EXPECT_NE(std::ranges::find(names, name), names.end())
                << "SDL's key " << key.sym << ", X's " << XKeysymToString(name.x);
        }
        dropEvents();
    }
    EXPECT_GT(named, 100);
}

// The keys of the table that matter to a viewer are on every keyboard, as they are on the test's,
// though this one lacks the rarer: F13 to F15, Clear and Compose.
TEST_F(KeysAcrossAModeSet, EveryKeyOfTheTableIsOnTheKeyboard) {
    constexpr SDLKey kLacking[] = {SDLK_F13, SDLK_F14, SDLK_F15, SDLK_CLEAR, SDLK_COMPOSE};
    Display* display = sdlDisplay();
    ASSERT_TRUE(display);
    std::set<SDLKey> onKeyboard;
    for (const auto [sdl, x] : platform::keyNames()) {
        if (XKeysymToKeycode(display, x)) onKeyboard.insert(sdl);
    }
    for (const auto [sdl, x] : platform::keyNames()) {
        // The upper half of Latin-1 has letters of other languages' keyboards.
        if (onKeyboard.contains(sdl) || (sdl >= 0xa0 && sdl < 256)) continue;
        EXPECT_NE(std::ranges::find(kLacking, sdl), std::end(kLacking)) << "SDL's key " << sdl;
    }
}

}  // namespace
}  // namespace ombrix::test
