#pragma once

#include <optional>
#include <string>
#include <string_view>

// Reading and writing text in ways that don't depend on the locale, which the toolkit sets to the
// user's.

namespace ombrix {

inline constexpr std::string_view kWhiteSpace = " \t\n\v\f\r";

constexpr bool isWhiteSpace(char character) {
    return kWhiteSpace.find(character) != kWhiteSpace.npos;
}

std::string_view trimStart(std::string_view text);
std::string_view trimEnd(std::string_view text);

/// Removes `start` from the front of the text, and tells whether it stood there.
bool consumePrefix(std::string_view& text, std::string_view start);

/// Only the ASCII letters have a case.
bool equalsIgnoringCase(std::string_view left, std::string_view right);

/// The number that the text begins with, read like "%lf". Only a finite double is a number.
std::optional<double> readNumber(std::string_view text);

/// The same number truncated toward zero, if it fits.
std::optional<int> readInteger(std::string_view text);

/// Like "%e".
std::string formatScientific(double number);

}  // namespace ombrix
