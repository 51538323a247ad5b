#pragma once

#include <chrono>
#include <thread>

namespace ombrix::test {

/// Waits until the condition holds. The limit only ends a test that has failed, so it is generous.
[[nodiscard]] bool eventually(auto condition,
                              std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    const auto start = std::chrono::steady_clock::now();
    while (!condition()) {
        const auto waited = std::chrono::steady_clock::now() - start;
        if (waited > limit) return false;
        const bool soon = waited < std::chrono::milliseconds(20);
        std::this_thread::sleep_for(std::chrono::microseconds(soon ? 100 : 5000));
    }
    return true;
}

}  // namespace ombrix::test
