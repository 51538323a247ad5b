#include "options/lines.h"

namespace ombrix {
namespace {

/// The bytes 10xxxxxx go on a UTF-8 character that an earlier byte began (RFC 3629, 3).
bool continuesCharacter(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

/// The length of the UTF-8 character that this byte begins, or 1 for any other byte.
std::size_t characterBytes(unsigned char lead) {
    if (lead >= 0xF0) return 4;
    if (lead >= 0xE0) return 3;
    if (lead >= 0xC0) return 2;
    return 1;
}

/// Drops the bytes at the end of a cut line that begin a character but not all of it, so that
/// what is kept is whole. In a text of another encoding nothing is dropped but by chance.
void dropCutCharacter(std::string& line) {
    constexpr std::size_t kMaxCharacterBytes = 4;
    for (std::size_t tail = 1; tail < kMaxCharacterBytes && tail <= line.size(); ++tail) {
        const auto byte = static_cast<unsigned char>(line[line.size() - tail]);
        if (continuesCharacter(byte)) continue;
        if (characterBytes(byte) > tail) line.resize(line.size() - tail);
        return;
    }
}

}  // namespace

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

void LineReader::append(std::string& line, char character) {
    if (cut) return;
    if (line.size() < lineBound) {
        line += character;
        return;
    }
    cut = true;
    dropCutCharacter(line);
}

bool LineReader::next(std::string& line) {
    line.clear();
    cut = ended = false;
    bool any = false;
    // A carriage return is part of the line unless a line feed follows it.
    bool carriageReturn = false;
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
            carriageReturn = false;
            break;
        }
        if (carriageReturn) append(line, '\r');
        carriageReturn = character == '\r';
        if (!carriageReturn) append(line, static_cast<char>(character));
    }
    if (carriageReturn) append(line, '\r');
    if (any) ++lines;
    return any;
}

}  // namespace ombrix
