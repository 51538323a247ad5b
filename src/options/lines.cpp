#include "options/lines.h"

namespace ombrix {

LineReader::LineReader(std::istream& input, std::size_t maxBytes, std::size_t maxLineBytes)
    : input(*input.rdbuf()), byteBound(maxBytes), lineBound(maxLineBytes) {}

/// A read error, as on a folder, counts as the end of the input.
int LineReader::peek() {
    try {
        return input.sgetc();
    } catch (const std::ios_base::failure&) {
        return std::streambuf::traits_type::eof();
    }
}

bool LineReader::next(std::string& line) {
    line.clear();
    cut = ended = false;
    bool any = false;
    while (!bounded) {
        const auto character = peek();
        if (character == std::streambuf::traits_type::eof()) break;
        // A line cut off by the bound is not given: its end is unknown.
        bounded = bytesRead == byteBound;
        if (bounded) return false;
        input.sbumpc();
        ++bytesRead;
        any = true;
        if (character == '\n') {
            ended = true;
            break;
        }
        if (line.size() < lineBound) {
            line += static_cast<char>(character);
        } else {
            cut = true;
        }
    }
    if (any) ++lines;
    return any;
}

}  // namespace ombrix
