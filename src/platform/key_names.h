#pragma once

#include <SDL.h>

#include <span>

namespace ombrix::platform {

/// A key as SDL names it and as X does, by a keysym. SDL's X11 driver names a key after the first
/// keysym of its keycode; where that is one of several, as on the keypad, whose keys are the
/// digits or the cursor's moves by Num Lock, a key of SDL's is here once for each.
struct KeyName {
    SDLKey sdl;
    unsigned long x;  // a KeySym

    bool operator==(const KeyName&) const = default;
};

/// Every key that SDL names on X: the printable ones of Latin-1, which both number alike, and
/// the others, from Backspace to the modifiers.
std::span<const KeyName> keyNames();

}  // namespace ombrix::platform
