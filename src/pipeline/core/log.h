#pragma once

namespace ombrix {

/// Writes one line to standard error: "[ticks] ", the formatted text and a line end.
/// The text begins with the component's name and a colon. Any thread may call it.
[[gnu::format(printf, 1, 2)]] void logLine(const char* format, ...);

/// The lines with which a thread's body reports that it is set up and that it has ended.
void logThreadStarted(const char* component);
void logThreadFinished(const char* component);

}  // namespace ombrix
