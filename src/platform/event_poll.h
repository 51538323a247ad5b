#pragma once

#include <SDL.h>

#include <mutex>

namespace ombrix::platform {

// Where SDL only queues an overlay's display, the thread that set the video mode shows what is
// queued whenever it looks at its events. Should it look between a display and the flip that
// follows, the flip would find nothing queued and show the window's own surface, which is black.
// So that thread looks at its events only through these, and an output holds `showingMutex`
// around a display and the flip that shows it.

/// SDL 1.2 as rebuilt on SDL 2 numbers its releases from 1.2.50. It only queues an overlay's
/// display for the thread that set the video mode, which shows it when it next looks at its
/// events; before 1.2.64, freeing an overlay waits for ever while a display of it is queued.
bool displaysLater();

/// Held around a display and the flip that shows it, and around every look at the events. It is
/// the last lock taken: nothing is waited for while it is held.
std::mutex& showingMutex();

/// SDL_PollEvent, never between an overlay's display and its flip.
bool pollEvent(SDL_Event& event);

/// SDL_PumpEvents, likewise.
void pumpEvents();

/// SDL_Delay, which looks at the events there; in its place a pause that does not.
void pauseThread(Uint32 ms);

}  // namespace ombrix::platform
