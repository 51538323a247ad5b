#include "platform/window.h"

#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>
#include <X11/extensions/scrnsaver.h>
#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <span>
#include <string_view>

#include "platform/event_poll.h"
#include "platform/key_names.h"

namespace ombrix::platform {
namespace {

// Extended Window Manager Hints 1.5
constexpr long kFromUser = 2;  // the source indication of a request that must not be second-guessed
constexpr long kMoveSetsX = 1 << 8;
constexpr long kMoveSetsY = 1 << 9;
constexpr int kMoveSourceShift = 12;

std::atomic<Display*> sdlConnection;  // once a window was made

std::optional<SDL_SysWMinfo> nativeInfo() {
    SDL_SysWMinfo info{};
    SDL_VERSION(&info.version);
    if (SDL_GetWMInfo(&info) <= 0 || info.subsystem != SDL_SYSWM_X11) return std::nullopt;
    sdlConnection = info.info.x11.display;
    return info;
}

Display* sdlDisplay() {
    const auto info = nativeInfo();
    return info ? info->info.x11.display : nullptr;
}

bool hasWindowManager(Display* display) {
    XWindowAttributes root;
    XGetWindowAttributes(display, DefaultRootWindow(display), &root);
    return root.all_event_masks & SubstructureRedirectMask;
}

void askWindowManager(Display* display, NativeWindow window, const char* request,
                      std::array<long, 5> data) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, request, False);
    event.xclient.format = 32;
    std::ranges::copy(data, event.xclient.data.l);
    XSendEvent(display, DefaultRootWindow(display), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(display);
}

/// The left and top of the frame around the window, as the window manager says (EWMH 1.5,
/// _NET_FRAME_EXTENTS).
std::optional<Point> frameExtents(Display* display, NativeWindow window) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    const Atom name = XInternAtom(display, "_NET_FRAME_EXTENTS", False);
    if (XGetWindowProperty(display, window, name, 0, 4, False, XA_CARDINAL, &type, &format, &count,
                           &remaining, &data) != Success) {
        return std::nullopt;
    }
    std::optional<Point> extents;
    if (data && format == 32 && count == 4) {
        const auto* sides = reinterpret_cast<const long*>(data);  // left, right, top, bottom
        extents = Point{static_cast<int>(sides[0]), static_cast<int>(sides[2])};
    }
    if (data) XFree(data);
    return extents;
}

/// A text property of type UTF8_STRING, which Xlib defines beside ICCCM's STRING and
/// COMPOUND_TEXT, and which EWMH 1.5 requires for _NET_WM_NAME.
void setUtf8Property(Display* display, NativeWindow window, const char* name,
                     const std::string& text) {
    XChangeProperty(display, window, XInternAtom(display, name, False),
                    XInternAtom(display, "UTF8_STRING", False), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(text.data()),
                    static_cast<int>(text.size()));
}

void setState(NativeWindow window, const char* state, bool on) {
    Display* display = sdlDisplay();
    if (!display || !window) return;
    const auto atom = static_cast<long>(XInternAtom(display, state, False));
    askWindowManager(display, window, "_NET_WM_STATE", {on, atom, 0, kFromUser});
}

/// Every event that the display server sent SDL's window until now, after a round trip, is SDL's.
void takeSentEvents() {
    if (Display* display = sdlDisplay()) XSync(display, False);
    pumpEvents();
}

/// SDL keeps a lock's state as that of its key.
constexpr SDLKey kLocks[] = {SDLK_NUMLOCK, SDLK_CAPSLOCK, SDLK_SCROLLOCK};

bool isLock(int key) {
    return std::ranges::find(kLocks, key) != std::end(kLocks);
}

/// Every keysym of every key that the keyboard holds, at every level and in every group that X
/// tells of.
std::vector<KeySym> namesHeld(Display* display) {
    std::array<char, 32> keyboard;  // one bit a keycode
    XQueryKeymap(display, keyboard.data());
    int first = 0, last = 0;
    XDisplayKeycodes(display, &first, &last);
    std::vector<KeySym> names;
    for (int code = first; code <= last; ++code) {
        if (!(keyboard[code / 8] & (1 << code % 8))) continue;
        int perCode = 0;
        if (KeySym* syms = XGetKeyboardMapping(display, static_cast<KeyCode>(code), 1, &perCode)) {
            names.insert(names.end(), syms, syms + perCode);
            XFree(syms);
        }
    }
    return names;
}

/// Whether one of the names that SDL's `key` has in X is held.
bool saysDown(std::span<const KeySym> held, SDLKey key) {
    return std::ranges::any_of(keyNames(), [&](const KeyName& name) {
        return name.sdl == key && std::ranges::find(held, name.x) != held.end();
    });
}

/// Whether none of the names that SDL's `key` has in X is held. A key that X has no name for is
/// not known to be up.
bool saysUp(std::span<const KeySym> held, SDLKey key) {
    const bool named =
        std::ranges::any_of(keyNames(), [&](const KeyName& name) { return name.sdl == key; });
    return named && !saysDown(held, key);
}

}  // namespace

void prepareVideoDriver() {
    XInitThreads();
    // Left to itself on a machine without a display, SDL would draw text art over the terminal.
    const char* named = std::getenv("SDL_VIDEODRIVER");
    const std::string_view driver = named ? named : "";
    if (driver.empty() || driver == "windib" || driver == "directx") {
        setenv("SDL_VIDEODRIVER", "x11", 1);
    }
    setenv("SDL_VIDEO_YUV_DIRECT", "1", 1);
    setenv("SDL_VIDEO_YUV_HWACCEL", "1", 1);
}

bool hasDisplay() {
    Display* display = XOpenDisplay(nullptr);
    if (display) XCloseDisplay(display);
    return display != nullptr;
}

NativeWindow currentWindow() {
    const auto info = nativeInfo();
    if (!info) return 0;
    // Some SDL builds draw straight into the top-level window and name no frame around it.
    return info->info.x11.wmwindow ? info->info.x11.wmwindow : info->info.x11.window;
}

NativeWindow drawingWindow() {
    const auto info = nativeInfo();
    return info ? info->info.x11.window : 0;
}

std::optional<Area> windowArea(NativeWindow window) {
    Display* display = sdlDisplay();
    XWindowAttributes attributes;
    if (!display || !window || !XGetWindowAttributes(display, window, &attributes)) {
        return std::nullopt;
    }
    Area area{.width = attributes.width, .height = attributes.height};
    Window child;
    XTranslateCoordinates(display, window, attributes.root, 0, 0, &area.origin.x, &area.origin.y,
                          &child);
    return area;
}

void setCaption(const std::string& text) {
    SDL_WM_SetCaption(text.c_str(), nullptr);  // SDL keeps it, for a window that it makes anew
    Display* display = sdlDisplay();
    const NativeWindow window = currentWindow();
    if (!display || !window) return;
    // WM_NAME too, for a window manager that reads only that one: SDL would leave it in the
    // locale's encoding, or as it was.
    setUtf8Property(display, window, "WM_NAME", text);
    setUtf8Property(display, window, "_NET_WM_NAME", text);
    XFlush(display);
}

bool SDL_GetWindowPosition(SDL_Rect* rect) {
    const auto area = windowArea(currentWindow());
    if (!area) return false;
    *rect = {static_cast<Sint16>(area->origin.x), static_cast<Sint16>(area->origin.y),
             static_cast<Uint16>(area->width), static_cast<Uint16>(area->height)};
    return true;
}

std::vector<Area> monitors() {
    Display* display = sdlDisplay();
    if (!display) return {};
    std::vector<Area> areas;
    int count = 0;
    if (auto* list = XRRGetMonitors(display, DefaultRootWindow(display), True, &count)) {
        for (const XRRMonitorInfo* monitor = list; monitor != list + count; ++monitor) {
            areas.insert(monitor->primary ? areas.begin() : areas.end(),
                         {{monitor->x, monitor->y}, monitor->width, monitor->height});
        }
        XRRFreeMonitors(list);
    }
    if (areas.empty()) areas.push_back(windowArea(DefaultRootWindow(display)).value());
    return areas;
}

std::optional<Point> cursorPosition() {
    Display* display = sdlDisplay();
    Window root, child;
    Point position, inWindow;
    unsigned buttons;
    if (!display || !XQueryPointer(display, DefaultRootWindow(display), &root, &child, &position.x,
                                   &position.y, &inWindow.x, &inWindow.y, &buttons)) {
        return std::nullopt;
    }
    return position;
}

void moveWindow(NativeWindow window, Point contentsOrigin) {
    Display* display = sdlDisplay();
    if (!display || !window) return;
    if (hasWindowManager(display)) {
        // Told where the contents go (static gravity), some window managers take that for where
        // the frame is at their next resize of the window, and move it by the frame's size.
        const auto frame = frameExtents(display, window);
        const long gravity = frame ? NorthWestGravity : StaticGravity;
        const Point to = frame ? Point{contentsOrigin.x - frame->x, contentsOrigin.y - frame->y}
                               : contentsOrigin;
        const long how = gravity | kMoveSetsX | kMoveSetsY | kFromUser << kMoveSourceShift;
        askWindowManager(display, window, "_NET_MOVERESIZE_WINDOW", {how, to.x, to.y});
    } else {
        XMoveWindow(display, window, contentsOrigin.x, contentsOrigin.y);
        XFlush(display);
    }
}

void keepOnTop(NativeWindow window, bool onTop) {
    setState(window, "_NET_WM_STATE_ABOVE", onTop);
}

void coverMonitor(NativeWindow window) {
    setState(window, "_NET_WM_STATE_FULLSCREEN", true);  // or panels would keep their room
}

void bringToForeground(NativeWindow window) {
    Display* display = sdlDisplay();
    if (!display || !window) return;
    askWindowManager(display, window, "_NET_ACTIVE_WINDOW", {kFromUser, CurrentTime});
}

void setOwner(NativeWindow window, NativeWindow owner) {
    // A connection of its own: SDL's belongs to the main thread, and the window to be owned is
    // usually the toolkit's, on another thread.
    static std::mutex mutex;
    static Display* const display = XOpenDisplay(nullptr);
    const std::lock_guard lock(mutex);
    if (!display || !window) return;
    // Either window may have gone meanwhile, which is no fault of anybody's.
    const XErrorHandler previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    if (owner) {
        XSetTransientForHint(display, window, owner);
    } else {
        XDeleteProperty(display, window, XA_WM_TRANSIENT_FOR);
    }
    XSync(display, False);  // before the toolkit maps it through its own connection
    XSetErrorHandler(previous);
}

void HeldKeyCheck::check() {
    int count = 0;
    Uint8* held = SDL_GetKeyState(&count);
    std::vector<int> heldOnlyBySdl;
    for (int key = 0; key < count; ++key) {
        if (held[key] && !isLock(key)) heldOnlyBySdl.push_back(key);
    }
    Display* display = heldOnlyBySdl.empty() ? nullptr : sdlDisplay();
    if (!display) {
        suspects.clear();  // nothing held, or no keyboard to ask
        return;
    }
    const std::vector<KeySym> keyboard = namesHeld(display);
    std::erase_if(heldOnlyBySdl,
                  [&](int key) { return !saysUp(keyboard, static_cast<SDLKey>(key)); });
    for (const int key : heldOnlyBySdl) {
        if (std::ranges::find(suspects, key) != suspects.end()) held[key] = SDL_RELEASED;
    }
    suspects = std::move(heldOnlyBySdl);
}

KeysAcrossModeSet::KeysAcrossModeSet() {
    if (!SDL_GetVideoSurface()) return;
    // A key down now was pressed before the remaking. Had it been pressed for this window, its
    // press is SDL's once the events sent until now are; else it was another window's, even if
    // the focus comes back with it only while the window is remade. Read first, so that no press
    // falls between the two.
    if (Display* display = sdlDisplay()) keyboardBefore = namesHeld(display);
    // A key pressed for another window comes back to this one as held, as the focus does. That
    // happens before the mode set, and so does not look as if the mode set had marked it.
    takeSentEvents();
    int count = 0;
    const Uint8* held = SDL_GetKeyState(&count);
    before.assign(held, held + count);
}

void KeysAcrossModeSet::modeSet() {
    int count = 0;
    Uint8* held = SDL_GetKeyState(&count);
    const auto pressesQueued = [&] {
        std::vector<bool> queued(count);
        SDL_Event presses[128];  // as many as SDL's queue holds
        const int found =
            SDL_PeepEvents(presses, std::size(presses), SDL_PEEKEVENT, SDL_KEYDOWNMASK);
        for (const SDL_Event& press : std::span(presses, std::max(found, 0))) {
            if (press.key.keysym.sym < count) queued[press.key.keysym.sym] = true;
        }
        return queued;
    };
    std::vector<int> marked;
    const std::vector<bool> queued = pressesQueued();
    for (int key = 0; key < std::min<int>(count, before.size()); ++key) {
        if (held[key] && !before[key] && !queued[key] && !isLock(key)) {
            marked.push_back(key);
            held[key] = SDL_RELEASED;
        }
    }
    if (marked.empty()) return;

    // Every event that the display server sent before the keyboard was read is here after a round
    // trip. A marked key whose press is not among them was pressed while the window manager had
    // given the focus elsewhere, as it does while SDL takes a frame off; its press is made here.
    takeSentEvents();
    const std::vector<bool> pressed = pressesQueued();
    for (const int key : marked) {
        if (pressed[key] || saysDown(keyboardBefore, static_cast<SDLKey>(key))) continue;
        SDL_Event press{};
        press.key = {
            SDL_KEYDOWN, 0, SDL_PRESSED, {0, static_cast<SDLKey>(key), SDL_GetModState(), 0}};
        if (SDL_PushEvent(&press) == 0) held[key] = SDL_PRESSED;
    }
}

ScreenSaverSuspension::ScreenSaverSuspension() : connection(XOpenDisplay(nullptr)) {
    auto* display = static_cast<Display*>(connection);
    int firstEvent, firstError;
    if (!display || !XScreenSaverQueryExtension(display, &firstEvent, &firstError)) return;
    XScreenSaverSuspend(display, True);
    XFlush(display);
}

ScreenSaverSuspension::~ScreenSaverSuspension() {
    if (connection) XCloseDisplay(static_cast<Display*>(connection));
}

}  // namespace ombrix::platform

// SDL 1.2 empties its connection's queue of events as it makes a window anew (XSync with discard),
// so that no event of the old window is taken for one of the new; with them went the keys typed
// meanwhile, as an Escape right after F. Being in the executable, this is the XSync that SDL calls:
// on SDL's connection a discard keeps the keyboard's events, in their order, and drops the rest.
extern "C" int XSync(Display* display, Bool discard) {
    static const auto original = reinterpret_cast<decltype(&XSync)>(dlsym(RTLD_NEXT, "XSync"));
    if (!discard || display != ombrix::platform::sdlConnection) return original(display, discard);
    const int result = original(display, False);
    std::vector<XEvent> keys;
    for (int queued = XEventsQueued(display, QueuedAlready); queued > 0; --queued) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == KeyPress || event.type == KeyRelease) keys.push_back(event);
    }
    for (auto key = keys.rbegin(); key != keys.rend(); ++key) XPutBackEvent(display, &*key);
    return result;
}
