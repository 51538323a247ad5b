/*
 * Checks how loadChannelList turns a text into channel entries, what it returns and what it logs.
 * Most tests pass pairs of text and expected entries to expectEntries, which writes each text to a
 * file in a temporary directory through load and compares the table. The log is gathered over a
 * whole test, so later checks also see the messages of earlier loads.
 */
#include "app/channel_list.h"

#include <gmock/gmock.h>

#include "options/lines.h"
#include "support/files.h"

namespace ombrix::test {
namespace {

using testing::HasSubstr;
using Texts = std::vector<std::string>;

const std::string kMark = "\xEF\xBB\xBF";

struct ChannelList : testing::Test {
    int load(std::string_view text) {
        // Cleared so that each case is compared with its own entries alone.
        table.entries.clear();
        writeFile(directory / "list", text);
        return loadChannelList(table, directory / "list");
    }

    /// Each entry is given as "type|name|address".
    void expectEntries(std::initializer_list<std::pair<std::string, Texts>> cases) {
        for (const auto& [text, expected] : cases) {
            EXPECT_EQ(load(text), std::ssize(expected)) << text;
            Texts entries;
            for (const auto& [type, name, url] : table.entries)
                entries.push_back((type == ChannelType::File ? "file|" : "net|") + name + '|' +
                                  url);
            EXPECT_EQ(entries, expected) << text;
        }
    }

    TempDir directory;
    CapturedLog log;
    ChannelTable table;
};

// Blanks are cut at the end of a line but kept at its start. A bare #EXTM3U after an entry adds
// nothing and does not make the lines after it comments, and an address without #EXTINF counts as
// a path.
TEST_F(ChannelList, TakesEveryLineOfAPlainListAsAPath) {
    const std::string longPath(300, 'p');
    expectEntries({
        {"a.ts \t\r\n\n b;c.ts\n" + longPath, {"file||a.ts", "file|| b;c.ts", "file||" + longPath}},
        {kMark + "a\n" + kMark + " \n" + kMark + "b", {"file||a", "file||b"}},
        {"#1.ts\n#EXTM3U \n#EXTM3U x\n", {"file||#1.ts", "file||#EXTM3U x"}},
        {"#EXTM3U.ts\n#2.ts", {"file||#EXTM3U.ts", "file||#2.ts"}},
        {"udp://239.0.0.1:1", {"file||udp://239.0.0.1:1"}},
        {"#EXTINF:0,A\n#1.ts", {"file|A|#1.ts"}},
    });
}

// A semicolon ends a network address but belongs to a name or a path. The comma inside quotes does
// not start the name, and a prefix in capitals or with nothing after it leaves the line a file.
TEST_F(ChannelList, ReadsNamesAndAddresses) {
    expectEntries({
        {"#EXTINF:0,A;B\r\nudp://@239.0.0.1:1 ;note\r\n", {"net|A;B|239.0.0.1:1"}},
        {"#EXTINF:0 x=\"a,b" + std::string(200, 'x') + "\",\xB9\xA0\nrtp://239.0.0.2:2",
         {"net|\xB9\xA0|239.0.0.2:2"}},
        {"#EXTINF:0,A\n/a;b.ts\n#EXTINF:0\nudp://", {"file|A|/a;b.ts", "file||udp://"}},
        {"#EXTINF:0,A\nUDP://239.0.0.1:1", {"file|A|UDP://239.0.0.1:1"}},
    });
}

// Blank lines and comments between #EXTINF and its address do not lose the name, but the next
// #EXTINF replaces it, so Gone never appears.
TEST_F(ChannelList, SkipsCommentsAfterAnM3uHeader) {
    expectEntries({
        {kMark + "#EXTM3U cache=500\n#note\n#EXTINF:0,A\n\n#EXTGRP:News\nudp://a:1\nb.ts\n#end",
         {"net|A|a:1", "file||b.ts"}},
        {"\n#EXTM3U\n#EXTINF:0,Gone\n#udp://a:1\n#EXTINF:0,B\nudp://b:2", {"net|B|b:2"}},
    });
}

TEST_F(ChannelList, StopsAtTheLimit) {
    std::string text;
    for (int number = 1; number <= 501; ++number) text += std::to_string(number) + '\n';
    // The unfinished #EXTINF lies past the limit, so it does not make the load fail as a truncated
    // list would.
    EXPECT_EQ(load(text + "#EXTINF"), 500);
    EXPECT_EQ(table.entries.back().url, "500");
    EXPECT_THAT(log.text(), HasSubstr("Channel: Max number for channel list is 500\n"));
    EXPECT_THAT(log.text(), HasSubstr("Channel: Found 500 channels\n"));
}

// The kept part of the long #EXTINF ends inside its quotes, so the name is empty, yet the address
// after it is still read as a network one.
TEST_F(ChannelList, SkipsTheRestOfALongLine) {
    const std::string longest(kMaxLineBytes, 'p');
    expectEntries({
        {"a.ts\n" + longest + "q.ts\r\nb.ts", {"file||a.ts", "file||" + longest, "file||b.ts"}},
        {"#EXTM3U\n#EXTINF:0 logo=\"" + longest + "\",Name\nudp://@239.0.0.1:1",
         {"net||239.0.0.1:1"}},
    });
    // One message from each case, as both have their long line second.
    EXPECT_EQ(countOf(log.text(),
                      "Channel: Line 2 is longer than 65536 bytes, the rest of it is "
                      "skipped\n"),
              2);
}

// The device gives bytes without end and no line break, so only the limit on the whole file, 256
// times the longest line, ends the load.
TEST_F(ChannelList, EndsAnEndlessFile) {
    EXPECT_EQ(loadChannelList(table, "/dev/zero"), 0);
    EXPECT_THAT(log.text(), HasSubstr("Channel: File /dev/zero goes on beyond 16777216 bytes, it "
                                      "is no channel list\n"));
}

TEST_F(ChannelList, SaysWhyItFails) {
    // An empty path gives 0 channels without a message.
    EXPECT_EQ(loadChannelList(table, ""), 0);
    EXPECT_EQ(log.text(), "");
    EXPECT_EQ(loadChannelList(table, directory / "missing"), 0);
    EXPECT_THAT(log.text(), HasSubstr("Channel: Cannot open file " + directory / "missing"));
    EXPECT_EQ(loadChannelList(table, directory.path()), 0);
    EXPECT_EQ(load(""), 0);
    EXPECT_THAT(log.text(), HasSubstr("Channel: Found 0 channels\n"));
    // An #EXTINF without an address voids the whole list, a.ts included, and the message names the
    // line of the #EXTINF, not the last one.
    EXPECT_EQ(load("#EXTM3U\na.ts\n#EXTINF:0,A\n\n#note\n"), 0);
    EXPECT_THAT(log.text(), HasSubstr("Channel: Truncated file at line 3\n"));
}

}  // namespace
}  // namespace ombrix::test
