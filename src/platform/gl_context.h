#pragma once

namespace ombrix::platform {

inline constexpr int kBindContext = 0;
inline constexpr int kReleaseContext = 1;

/// Passes the OpenGL context of SDL's window between threads: binds the one that was released last
/// to the calling thread, or releases that thread's own, if it has one. The thread that sets a
/// video mode holds its context and must release it before another binds it, and no other may hold
/// it at the next mode. Calls must not overlap.
void SDL_GL_MakeCurrent(int action);

}  // namespace ombrix::platform
