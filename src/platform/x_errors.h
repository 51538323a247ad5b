#pragma once

namespace ombrix::platform {

/// From now on the X error handlers that the calling thread installs are for its own errors only,
/// and it is not affected by those of other threads. Its connection must be its own too.
///
/// Xlib has one handler for the whole process. SDL and GTK both swap it around requests that may
/// fail, so on two threads each would at times get the other's errors or restore a stale handler.
void useOwnErrorHandler();

}  // namespace ombrix::platform
