/*
 * Writes an error to the log as a single line, its line breaks turned into spaces.
 */
#include "app/user_interface.h"

#include <algorithm>

#include "pipeline/core/log.h"

namespace ombrix {

void UserInterface::showError(const std::string& text) {
    std::string line = text;
    std::ranges::replace(line, '\n', ' ');
    logLine("Main: %s", line.c_str());
}

}  // namespace ombrix
