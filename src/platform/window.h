#pragma once

#include <SDL.h>

#include <optional>
#include <string>
#include <vector>

/// The desktop around SDL's window. Under a video driver other than the native one there is no
/// window to be had, and the desktop is unknown.
namespace ombrix::platform {

using NativeWindow = unsigned long;  // 0: none

struct Point {
    int x = 0;
    int y = 0;

    bool operator==(const Point&) const = default;
};

struct Area {
    Point origin;
    int width = 0;
    int height = 0;

    bool operator==(const Area&) const = default;
};

/// Readies the window system for several threads and makes SDL use its native driver, unless the
/// user named another. Call it before any other thread exists.
void prepareVideoDriver();

/// Whether there is a display server to connect to, whichever driver SDL uses.
bool hasDisplay();

/// The top-level window of SDL's current video mode.
NativeWindow currentWindow();

/// The one inside it that SDL draws into and takes the mouse from. Any thread may ask while no
/// mode is being set.
NativeWindow drawingWindow();

/// Where the window's contents are on the screen.
std::optional<Area> windowArea(NativeWindow window);

/// Gives SDL's window this caption, which is UTF-8. SDL has Xlib convert it through the
/// process's locale, and leaves the window's name as it was when a character has no place in
/// that locale (such as any beyond Latin-1 in the C locale); so the name is also written here,
/// as it stands. Main thread only.
void setCaption(const std::string& text);

/// The same for SDL's window. False when it is not known.
bool SDL_GetWindowPosition(SDL_Rect* rect);

/// The line that the display is drawing. X11 does not tell.
inline std::optional<int> SDL_GetScanline() {
    return std::nullopt;
}

/// The primary one first.
std::vector<Area> monitors();

std::optional<Point> cursorPosition();

/// These ask the window manager, which may take its time or refuse.
void moveWindow(NativeWindow window, Point contentsOrigin);
void keepOnTop(NativeWindow window, bool onTop);
void coverMonitor(NativeWindow window);
void bringToForeground(NativeWindow window);

/// Makes a top-level window of any connection a box or a tool window of `owner` (ICCCM 4.1.2.6,
/// WM_TRANSIENT_FOR): the window manager keeps it above its owner in every state of the owner's,
/// full screen and kept on top included, and raising the owner does not bury it. An owner of 0 lets
/// it go. Best set before the window is mapped, so that it is placed and focused as the owner's.
void setOwner(NativeWindow window, NativeWindow owner);

/// SDL marks a key held when its window gains the focus while the key is down, and a release that
/// then goes to a window that SDL has just replaced is lost, as is the release of a key whose
/// press `KeysAcrossModeSet` made when it goes to another window: SDL would take the next press of
/// that key for no change and drop it. Called once a turn on the main thread, this lets go of the
/// keys that SDL has held for two turns while the keyboard has not, by when their release would
/// have come. It asks X by the keys' names in `keyNames`; lock keys are left as SDL has them.
class HeldKeyCheck {
public:
    void check();

private:
    std::vector<int> suspects;  // SDL key symbols, as of the last turn
};

/// SDL 1.2 reads the keyboard's state from the display server as it makes a window, and so marks
/// a key held that is down at that moment, with no event for it. The press of that key, still on
/// its way, then looks like no change, and SDL drops it: of an Escape typed right after F only the
/// release came through. Made before SDL_SetVideoMode and told after it, this lets go of the keys
/// that the mode marked held, unless SDL has their press queued already, so that their presses
/// come through, and makes the press of a key whose own went to another window meanwhile. A key
/// already down for another window as the remaking begins, such as the letter that chose a menu's
/// item, stays that window's, whether the focus comes back before the remaking or during it. Lock
/// keys are left as SDL has them, since their state is the lock's, and so is the first window: a
/// key held as the player starts was pressed for another program. Only while the window is not
/// drawn into: it looks at the events.
class KeysAcrossModeSet {
public:
    KeysAcrossModeSet();
    void modeSet();

private:
    std::vector<Uint8> before;                  // by SDL key symbol; empty before the first window
    std::vector<unsigned long> keyboardBefore;  // X's names (KeySyms) of the keys down then
};

/// Keeps the screen saver off while it lives. The display server ends that by itself when the
/// process dies, and the user's setting is never touched.
class ScreenSaverSuspension {
public:
    ScreenSaverSuspension();
    ScreenSaverSuspension(const ScreenSaverSuspension&) = delete;
    ~ScreenSaverSuspension();

private:
    void* connection;
};

}  // namespace ombrix::platform
