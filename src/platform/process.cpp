#include "platform/process.h"

#include <malloc.h>
#include <sys/resource.h>

#include <atomic>
#include <csignal>

namespace ombrix::platform {
namespace {

constexpr int kHighPriorityNiceness = -10;
constexpr int kLargeBlockBytes = 128 * 1024;

std::atomic<bool> quitSignalled = false;

}  // namespace

// SDL's own handlers take a lock inside the signal, and need a video driver to deliver it.
void catchSignals() {
    struct sigaction action {};
    action.sa_handler = [](int) { quitSignalled = true; };
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
}

bool quitSignalPending() {
    return quitSignalled;
}

bool takeQuitSignal() {
    return quitSignalled.exchange(false);
}

void returnLargeBlocks() {
    mallopt(M_MMAP_THRESHOLD, kLargeBlockBytes);
}

void raisePriority() {
    setpriority(PRIO_PROCESS, 0, kHighPriorityNiceness);
}

}  // namespace ombrix::platform
