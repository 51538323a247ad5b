/*
 * Checks that LineReader bounds both the length of a line and the bytes it takes from a stream.
 * Each case reads its text to the end with a limit of four bytes a line, then compares the lines,
 * their marks and the state of the reader. The last test uses a file that never ends.
 */
#include "options/lines.h"

#include <gmock/gmock.h>

#include <fstream>
#include <sstream>

namespace ombrix::test {
namespace {

struct Line {
    std::string text;
    bool cut;
    bool ended;
    bool operator==(const Line&) const = default;
    // GoogleTest finds this by its name and prints failed lines with it.
    friend void PrintTo(const Line& line, std::ostream* out) {
        *out << testing::PrintToString(line.text) << (line.cut ? " cut" : "")
             << (line.ended ? " ended" : "");
    }
};

std::vector<Line> readAll(LineReader& reader) {
    std::vector<Line> lines;
    // Both marks describe the latest line, so they are taken before the next call.
    for (std::string text; reader.next(text);)
        lines.push_back({text, reader.wasCut(), reader.wasEnded()});
    return lines;
}

TEST(LineReader, CutsLongLinesAndStopsAtItsBound) {
    // The rest of a cut line is skipped, so "abcdefg" gives "abcd" and reading goes on at the next
    // line. A line that the byte bound interrupts is dropped whole: of "ab\ncdefghij" with 6
    // bytes, only "ab" comes back. Text that ends exactly at the bound does not count as bounded.
    const struct Case {
        std::string text;
        std::size_t maxBytes;
        std::vector<Line> lines;
        bool bounded;
    } cases[] = {
        {"ab\n\nabcdefg\nabcd",
         100,
         {{"ab", false, true}, {"", false, true}, {"abcd", true, true}, {"abcd", false, false}},
         false},
        {"abcde", 100, {{"abcd", true, false}}, false},
        {"ab\ncd\n", 6, {{"ab", false, true}, {"cd", false, true}}, false},
        {"ab\ncd\ne", 6, {{"ab", false, true}, {"cd", false, true}}, true},
        {"ab\ncdefghij", 6, {{"ab", false, true}}, true},
        {std::string(1000, '\n'), 10, std::vector<Line>(10, {"", false, true}), true},
        {"", 10, {}, false},
        // A carriage return counts only as part of a line end.
        {"abcd\r\nabcd\n", 100, {{"abcd", false, true}, {"abcd", false, true}}, false},
        {"abc\rd\na\r\rb\r", 100, {{"abc\r", true, true}, {"a\r\rb", true, false}}, false},
        {"ab\r", 100, {{"ab\r", false, false}}, false},
        {"ab\r\n", 3, {}, true},
        // A cut keeps only whole UTF-8 characters.
        {"ab\xC3\xA9x\nabc\xC3\xA9\n",
         100,
         {{"ab\xC3\xA9", true, true}, {"abc", true, true}},
         false},
        {"a\xE2\x82\xAC\nab\xE2\x82\xAC\n",
         100,
         {{"a\xE2\x82\xAC", false, true}, {"ab", true, true}},
         false},
        {"\xF0\x9F\x98\x80x\na\xF0\x9F\x98\x80",
         100,
         {{"\xF0\x9F\x98\x80", true, true}, {"a", true, false}},
         false},
    };
    for (const Case& c : cases) {
        std::istringstream input(c.text);
        LineReader reader(input, c.maxBytes, 4);
        EXPECT_EQ(readAll(reader), c.lines) << c.text;
        EXPECT_EQ(reader.reachedBound(), c.bounded) << c.text;
        // Only lines that were returned are counted, not one lost at the bound.
        EXPECT_EQ(reader.lineNumber(), std::ssize(c.lines)) << c.text;
    }
}

TEST(LineReader, EndsAnEndlessFile) {
    std::ifstream zeros("/dev/zero", std::ios::binary);
    // Without a bound the search for a line end would never return.
    LineReader reader(zeros, 1 << 20);
    EXPECT_TRUE(readAll(reader).empty());
    EXPECT_TRUE(reader.reachedBound());
}

}  // namespace
}  // namespace ombrix::test
