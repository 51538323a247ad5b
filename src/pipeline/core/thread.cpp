#include "pipeline/core/thread.h"

#include <system_error>

#include "pipeline/core/log.h"

namespace ombrix {

void Thread::start() {
    const std::lock_guard lock(mutex);
    if (thread.joinable()) return;
    running = true;
    try {
        thread = std::jthread([this](std::stop_token stop) { entry(std::move(stop)); });
    } catch (const std::system_error&) {
        running = false;
    }
}

void Thread::stop() {
    std::jthread ending;  // asked to stop and joined by its destructor, after the lock is gone
    const std::lock_guard lock(mutex);
    running = false;
    ending = std::move(thread);
}

void Thread::entry(std::stop_token stop) {
    try {
        run(std::move(stop));
    } catch (const std::exception& error) {
        logLine("EXCEPTION: %s", error.what());
    }
    running = false;
}

}  // namespace ombrix
