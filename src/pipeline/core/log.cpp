#include "pipeline/core/log.h"

#include <SDL.h>

#include <cstdarg>
#include <cstdio>

namespace ombrix {

void logLine(const char* format, ...) {
    char text[8192];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    std::fprintf(stderr, "[%d] %s\n", static_cast<int>(SDL_GetTicks()), text);
}

void logThreadStarted(const char* component) {
    logLine("%s: (ThreadID: %u) init complete", component, SDL_ThreadID());
}

void logThreadFinished(const char* component) {
    logLine("%s: (ThreadID: %u) finish complete", component, SDL_ThreadID());
}

}  // namespace ombrix
