/*
 * Formats text printf style and keeps strings that threads share. Formatting is done before the
 * lock is taken, so the lock is held just for the copy or change of the text.
 */
#include "pipeline/core/locked_string.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

namespace ombrix {
namespace {

[[gnu::format(printf, 1, 0)]] std::string formatArguments(const char* format, va_list arguments) {
    // Measuring uses up an argument list, so it gets a copy and the second pass the original. For
    // "%d" with 42 it finds 2, and the buffer takes 3 bytes with the final zero. A failed
    // measurement gives an empty text.
    va_list measured;
    va_copy(measured, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, measured);
    va_end(measured);
    std::string text(std::max(length, 0), '\0');
    std::vsnprintf(text.data(), text.size() + 1, format, arguments);
    return text;
}

}  // namespace

std::string formatText(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::string text = formatArguments(format, arguments);
    va_end(arguments);
    return text;
}

LockedString& LockedString::operator=(const LockedString& other) {
    // The other's lock is released before ours is taken, so two strings assigned to each other
    // cannot deadlock.
    assign(other.str());
    return *this;
}

void LockedString::assign(std::string_view newText) {
    const std::lock_guard lock(mutex);
    text = newText;
}

void LockedString::append(char character) {
    const std::lock_guard lock(mutex);
    text += character;
}

int LockedString::format(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const std::string formatted = formatArguments(format, arguments);
    va_end(arguments);
    assign(formatted);
    return static_cast<int>(formatted.size());
}

std::string LockedString::str() const {
    const std::lock_guard lock(mutex);
    return text;
}

bool LockedString::empty() const {
    const std::lock_guard lock(mutex);
    return text.empty();
}

}  // namespace ombrix
