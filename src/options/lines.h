#pragma once

#include <cstddef>
#include <istream>
#include <string>

namespace ombrix {

/// The longest line that a channel list or a configuration file is read with. Their longest real
/// lines hold a path (at most 4096 bytes here), doubled where a configuration file escapes it, or
/// a list entry's name with attributes such as a logo's address, a few hundred bytes.
inline constexpr std::size_t kMaxLineBytes = 64 * 1024;

/// Reads a text line by line, with bounds on a line and on the whole, so that an endless or
/// hostile file can neither fill the memory nor keep the reader going for ever.
class LineReader {
public:
    /// Reads at most `maxBytes` bytes of `input`, line ends included.
    LineReader(std::istream& input, std::size_t maxBytes, std::size_t maxLineBytes = kMaxLineBytes);

    /// The next line without its line end, a line feed or a carriage return and a line feed, so
    /// that both ends allow the same length. A line longer than the bound gives its first bytes,
    /// up to the last whole UTF-8 character among them, and the rest of it is skipped. False at the
    /// end of the input, and once the bound is reached.
    bool next(std::string& line);

    /// Counted from 1: the line that `next` gave last.
    int lineNumber() const { return lines; }
    /// Whether the last line was longer than the bound.
    bool wasCut() const { return cut; }
    /// Whether the last line ended with a line end rather than with the input.
    bool wasEnded() const { return ended; }
    /// Whether reading stopped at the bound, with more to read.
    bool reachedBound() const { return bounded; }
    std::size_t maxBytes() const { return byteBound; }
    std::size_t maxLineBytes() const { return lineBound; }

private:
    int peek();
    /// Adds a byte of the line within the bound.
    void append(std::string& line, char character);

    std::streambuf& input;
    const std::size_t byteBound;
    const std::size_t lineBound;
    std::size_t bytesRead = 0;
    int lines = 0;
    bool cut = false;
    bool ended = false;
    bool bounded = false;
};

}  // namespace ombrix
