#pragma once

#include <mutex>
#include <string>
#include <string_view>

namespace ombrix {

/// printf into a string.
[[gnu::format(printf, 1, 2)]] std::string formatText(const char* format, ...);

/// A text that several threads read and change. Its lock never nests with another.
class LockedString {
public:
    LockedString() = default;
    explicit LockedString(std::string_view text) : text(text) {}
    LockedString(const LockedString& other) : text(other.str()) {}
    LockedString& operator=(const LockedString& other);

    void assign(std::string_view newText);
    void append(char character);

    /// Replaces the text, printf style, and returns the new length.
    [[gnu::format(printf, 2, 3)]] int format(const char* format, ...);

    /// A copy, which stays valid whatever other threads do to the string.
    std::string str() const;
    bool empty() const;

private:
    mutable std::mutex mutex;
    std::string text;
};

}  // namespace ombrix
