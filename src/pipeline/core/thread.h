#pragma once

#include <atomic>
#include <mutex>
#include <stop_token>
#include <thread>

namespace ombrix {

/// Base of every worker: one thread that can be started, stopped and started again.
/// The thread must be stopped before the subclass that its body uses is destroyed.
class Thread {
public:
    virtual ~Thread() = default;

    /// Does nothing while a thread exists, even one whose body has returned.
    /// A thread that the system cannot create leaves the object stopped.
    void start();

    /// Asks the body to end and joins it.
    void stop();

    /// True from start() until the body returns or is asked to.
    bool is_running() const { return running; }

protected:
    /// The body. It hands `stop` to each of its waits, so that stop() ends them all.
    virtual void run(std::stop_token stop) = 0;

private:
    void entry(std::stop_token stop);

    std::atomic<bool> running = false;
    std::mutex mutex;  // guards `thread`; never held while joining
    std::jthread thread;
};

}  // namespace ombrix
