/*
 * Turns arbitrary bytes into valid UTF-8 by walking from the front: a well-formed sequence is
 * copied whole, and any other byte is converted alone before the walk resumes at the next one.
 */
#include "app/text.h"

#include <cstdint>

namespace ombrix {
namespace {

/// The length of the well-formed sequence at the front, or 0 (RFC 3629, 4).
std::size_t sequenceLength(std::string_view bytes) {
    const auto lead = static_cast<std::uint8_t>(bytes[0]);
    if (lead < 0x80) return 1;
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    if (lead < 0xC2 || lead > 0xF4 || bytes.size() < length) return 0;
    // The shift binds before the mask, leaving the lead's payload bits: 0x1F for length 2, 0x0F
    // for 3, 0x07 for 4.
    char32_t code = lead & 0x7F >> length;
    for (const char byte : bytes.substr(1, length - 1)) {
        if ((byte & 0xC0) != 0x80) return 0;
        code = code << 6 | (byte & 0x3F);
    }
    const bool overlong = code < (length == 4 ? 0x10000U : length == 3 ? 0x800U : 0x80U);
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    return overlong || surrogate || code > 0x10FFFF ? 0 : length;
}

}  // namespace

std::string toValidUtf8(std::string_view bytes) {
    std::string text;
    while (!bytes.empty()) {
        const std::size_t length = sequenceLength(bytes);
        if (length > 0) {
            text += bytes.substr(0, length);
        } else {
            const auto byte = static_cast<std::uint8_t>(bytes[0]);
            // Such a byte is at least 0x80, so two bytes hold it: 0xE9 becomes 0xC3 0xA9.
            text += static_cast<char>(0xC0 | byte >> 6);
            text += static_cast<char>(0x80 | (byte & 0x3F));
        }
        bytes.remove_prefix(length > 0 ? length : 1);
    }
    return text;
}

}  // namespace ombrix
