/*
 * Builds, at compile time, one table that pairs SDL key codes with X keysyms. The printable
 * Latin-1 characters are generated, since their numbers agree on both sides, and the remaining
 * keys come from a handwritten list appended after them. keyNames hands out a view of the result,
 * so nothing is computed or allocated at run time.
 */
#include "platform/key_names.h"

#include <X11/keysym.h>

#include <array>

namespace ombrix::platform {
namespace {

// An SDL key may appear twice, but no keysym does, so a search by keysym has at most one answer.
// For the keypad digits and the period, the character's keysym precedes the cursor or editing one,
// and a search by SDL key that stops at the first match finds the character.
constexpr KeyName kOthers[] = {
    {SDLK_BACKSPACE, XK_BackSpace},
    {SDLK_TAB, XK_Tab},
    {SDLK_CLEAR, XK_Clear},
    {SDLK_RETURN, XK_Return},
    {SDLK_PAUSE, XK_Pause},
    {SDLK_ESCAPE, XK_Escape},
    {SDLK_DELETE, XK_Delete},

    {SDLK_KP0, XK_KP_0},
    {SDLK_KP0, XK_KP_Insert},
    {SDLK_KP1, XK_KP_1},
    {SDLK_KP1, XK_KP_End},
    {SDLK_KP2, XK_KP_2},
    {SDLK_KP2, XK_KP_Down},
    {SDLK_KP3, XK_KP_3},
    {SDLK_KP3, XK_KP_Next},
    {SDLK_KP4, XK_KP_4},
    {SDLK_KP4, XK_KP_Left},
    {SDLK_KP5, XK_KP_5},
    {SDLK_KP5, XK_KP_Begin},
    {SDLK_KP6, XK_KP_6},
    {SDLK_KP6, XK_KP_Right},
    {SDLK_KP7, XK_KP_7},
    {SDLK_KP7, XK_KP_Home},
    {SDLK_KP8, XK_KP_8},
    {SDLK_KP8, XK_KP_Up},
    {SDLK_KP9, XK_KP_9},
    {SDLK_KP9, XK_KP_Prior},
    {SDLK_KP_PERIOD, XK_KP_Decimal},
    {SDLK_KP_PERIOD, XK_KP_Delete},
    {SDLK_KP_DIVIDE, XK_KP_Divide},
    {SDLK_KP_MULTIPLY, XK_KP_Multiply},
    {SDLK_KP_MINUS, XK_KP_Subtract},
    {SDLK_KP_PLUS, XK_KP_Add},
    {SDLK_KP_ENTER, XK_KP_Enter},
    {SDLK_KP_EQUALS, XK_KP_Equal},

    {SDLK_UP, XK_Up},
    {SDLK_DOWN, XK_Down},
    {SDLK_RIGHT, XK_Right},
    {SDLK_LEFT, XK_Left},
    {SDLK_INSERT, XK_Insert},
    {SDLK_HOME, XK_Home},
    {SDLK_END, XK_End},
    {SDLK_PAGEUP, XK_Prior},
    {SDLK_PAGEDOWN, XK_Next},

    {SDLK_F1, XK_F1},
    {SDLK_F2, XK_F2},
    {SDLK_F3, XK_F3},
    {SDLK_F4, XK_F4},
    {SDLK_F5, XK_F5},
    {SDLK_F6, XK_F6},
    {SDLK_F7, XK_F7},
    {SDLK_F8, XK_F8},
    {SDLK_F9, XK_F9},
    {SDLK_F10, XK_F10},
    {SDLK_F11, XK_F11},
    {SDLK_F12, XK_F12},
    {SDLK_F13, XK_F13},
    {SDLK_F14, XK_F14},
    {SDLK_F15, XK_F15},

    {SDLK_NUMLOCK, XK_Num_Lock},
    {SDLK_CAPSLOCK, XK_Caps_Lock},
    {SDLK_SCROLLOCK, XK_Scroll_Lock},
    {SDLK_RSHIFT, XK_Shift_R},
    {SDLK_LSHIFT, XK_Shift_L},
    {SDLK_RCTRL, XK_Control_R},
    {SDLK_LCTRL, XK_Control_L},
    {SDLK_RALT, XK_Alt_R},
    {SDLK_LALT, XK_Alt_L},
    {SDLK_RMETA, XK_Meta_R},
    {SDLK_LMETA, XK_Meta_L},
    {SDLK_LSUPER, XK_Super_L},
    {SDLK_RSUPER, XK_Super_R},
    {SDLK_MODE, XK_Mode_switch},
    {SDLK_MODE, XK_ISO_Level3_Shift},
    {SDLK_COMPOSE, XK_Multi_key},
    {SDLK_HELP, XK_Help},
    {SDLK_PRINT, XK_Print},
    {SDLK_SYSREQ, XK_Sys_Req},
    {SDLK_BREAK, XK_Break},
    {SDLK_MENU, XK_Menu},
};

// The two ranges are 32 to 126 and 160 to 255. The gap holds control codes, among them 127, SDL's
// number for Delete; X numbers that key differently, so it has its own entry in `kOthers`.
constexpr bool isPrintable(int latin1) {
    return (latin1 >= XK_space && latin1 <= XK_asciitilde) ||
           (latin1 >= XK_nobreakspace && latin1 <= XK_ydiaeresis);
}

// An array's size must be a constant, so the characters are counted before they are stored: 95 in
// the first range and 96 in the second make 191.
constexpr int kPrintables = [] {
    int count = 0;
    for (int latin1 = 0; latin1 < 256; ++latin1) count += isPrintable(latin1);
    return count;
}();

constexpr auto kAll = [] {
    // The size follows from both sources, so a new entry in `kOthers` needs no other change. As
    // this is evaluated by the compiler, a write past the end would be a compile error.
    std::array<KeyName, kPrintables + std::size(kOthers)> all{};
    auto name = all.begin();
    for (int latin1 = 0; latin1 < 256; ++latin1) {
        if (isPrintable(latin1))
            *name++ = {static_cast<SDLKey>(latin1), static_cast<unsigned long>(latin1)};
    }
    for (const KeyName& other : kOthers) *name++ = other;
    return all;
}();

}  // namespace

// The table has static storage, so the span stays valid for the whole run.
std::span<const KeyName> keyNames() {
    return kAll;
}

}  // namespace ombrix::platform
