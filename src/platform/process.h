#pragma once

namespace ombrix::platform {

/// From now on SIGINT and SIGTERM are only noted, and a closed pipe or a file at its size limit
/// is a failed write and not the end of the process.
void catchSignals();

/// Whether one of the two has come since it was last taken.
bool quitSignalPending();
bool takeQuitSignal();

/// Freed blocks of a picture's size go back to the system at once. A channel change frees a whole
/// pool of pictures and the next decoder allocates it anew; the allocator would otherwise keep the
/// space, in the pools of threads that have ended, for good.
void returnLargeBlocks();

/// For the calling thread and those it starts afterwards, as far as the system allows.
void raisePriority();

}  // namespace ombrix::platform
