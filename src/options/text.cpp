/*
 * Trims, compares and converts text by fixed ASCII rules. The number readers build on one another:
 * `readNumber` takes off white space, sign and hex prefix, `readMagnitude` converts the digits,
 * and `readInteger` truncates the result.
 */
#include "options/text.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>

namespace ombrix {
namespace {

char toLower(char character) {
    return character >= 'A' && character <= 'Z' ? character - 'A' + 'a' : character;
}

std::optional<double> readMagnitude(std::string_view text, std::chars_format format) {
    // The caller has already taken the sign, and `from_chars` would accept another minus, as in
    // "--5".
    if (text.starts_with('-')) return std::nullopt;
    double number = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), number, format);
    // `from_chars` also reads "inf" and "nan", which the second test refuses.
    if (result.ec != std::errc() || !std::isfinite(number)) return std::nullopt;
    return number;
}

}  // namespace

std::string_view trimStart(std::string_view text) {
    return text.substr(std::min(text.find_first_not_of(kWhiteSpace), text.size()));
}

std::string_view trimEnd(std::string_view text) {
    // If all is white space, npos + 1 wraps to 0 and the result is empty.
    return text.substr(0, text.find_last_not_of(kWhiteSpace) + 1);
}

bool consumePrefix(std::string_view& text, std::string_view start) {
    if (!text.starts_with(start)) return false;
    text.remove_prefix(start.size());
    return true;
}

bool equalsIgnoringCase(std::string_view left, std::string_view right) {
    return std::ranges::equal(left, right, {}, toLower, toLower);
}

std::optional<double> readNumber(std::string_view text) {
    text = trimStart(text);
    const bool negative = consumePrefix(text, "-");
    if (!negative) consumePrefix(text, "+");
    // `from_chars` doesn't take this prefix itself. "0x1F" gives 31.
    const bool hex = consumePrefix(text, "0x") || consumePrefix(text, "0X");
    const auto magnitude =
        readMagnitude(text, hex ? std::chars_format::hex : std::chars_format::general);
    if (!magnitude) return std::nullopt;
    return negative ? -*magnitude : *magnitude;
}

std::optional<int> readInteger(std::string_view text) {
    const auto number = readNumber(text);
    // The limits lie one beyond the range of int because the cast truncates: 2147483647.9 still
    // fits, 2147483648 doesn't. A cast from outside would be undefined.
    if (!number || *number <= INT_MIN - 1.0 || *number >= INT_MAX + 1.0) return std::nullopt;
    return static_cast<int>(*number);
}

std::string formatScientific(double number) {
    char text[32];
    return {text,
            std::to_chars(text, std::end(text), number, std::chars_format::scientific, 6).ptr};
}

}  // namespace ombrix
