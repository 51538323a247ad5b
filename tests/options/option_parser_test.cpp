/*
 * Checks OptionParser on its two sources, a command line and an INI file. Both end up as one list
 * of arguments, in which section labels change the names after them and an equals sign defines a
 * variable. Most tests therefore compare that list, which argumentsAfter collects, or look
 * variables up. The rest cover the search cursor, conversion to numbers and files that are too
 * long or unreadable.
 */
#include "options/option_parser.h"

#include <gmock/gmock.h>

#include "options/lines.h"
#include "support/files.h"

namespace ombrix::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using Texts = std::vector<std::string>;

OptionParser parse(std::vector<const char*> arguments) {
    // The parser takes the first argument as the program name, so one is put in front.
    arguments.insert(arguments.begin(), "ombrix");
    return OptionParser(arguments.size(), arguments.data());
}

/// The arguments after the one called `first`.
Texts argumentsAfter(OptionParser parser, std::string_view first) {
    EXPECT_TRUE(parser.find_option(first));
    Texts arguments;
    // An empty string stands for the end here, so an empty argument would end the list too.
    for (std::string next; !(next = parser.next_argument("")).empty();) arguments.push_back(next);
    return arguments;
}

TEST(OptionParser, PutsTheSectionInFrontOfLaterArguments) {
    // Labels starting with ./ or ../ build on the current section a/b, and going up stops at the
    // root. Others replace it: "[..]" has no slash and is a plain name.
    const std::pair<const char*, const char*> cases[] = {
        {"[c]", "c/x"},          {"[c/d/]", "c/d/x"}, {"[/c]", "/c/x"}, {"[]", "x"},
        {"[./c]", "a/b/c/x"},    {"[./]", "a/b/x"},   {"[../]", "a/x"}, {"[../c]", "a/c/x"},
        {"[../../../c]", "c/x"}, {"[${:c}]", "c/x"},  {"[..]", "../x"},
    };
    for (const auto& [label, expected] : cases)
        EXPECT_THAT(argumentsAfter(parse({"first", "[a/b]", label, "x"}), "ombrix"),
                    ElementsAre("first", "[a/b]", label, expected));
}

TEST(OptionParser, DefinesVariablesAtTheFirstEqualsSign) {
    // "[]" returns to the root, so the last "a" replaces "old" and leaves net/a alone.
    const OptionParser parser = parse({"a=old", "[net]", "a=b=c", "none=", "[]", "a= p \t q"});
    EXPECT_EQ(parser.lookup_variable("net/a")->text, "b=c");
    EXPECT_THAT(parser.lookup_variable("net/none")->words, IsEmpty());
    EXPECT_EQ(parser.lookup_variable("a")->text, " p \t q");
    EXPECT_THAT(parser.lookup_variable("a")->words, ElementsAre("p", "q"));
    EXPECT_EQ(parser.lookup_variable("Net/a"), nullptr);

    // With a comma as the only separator, "p q" stays one word, and two commas in a row make no
    // empty word. The program name defines no variable even when it has an equals sign.
    const char* const arguments[] = {"program=1", "list=p q,,r"};
    const OptionParser commas(2, arguments, ",");
    EXPECT_EQ(commas.lookup_variable("program"), nullptr);
    EXPECT_THAT(commas.lookup_variable("list")->words, ElementsAre("p q", "r"));
}

TEST(OptionParser, SearchesFromTheCursorAndWrapsAround) {
    OptionParser parser = parse({"-t", "5", "-c", "3", "-c", "4", "-if", "", "-t", "-last"});
    EXPECT_EQ(parser.next_argument("no search yet"), "no search yet");
    // The search goes on behind the last match, so asking twice for -c gives 3 and then 4.
    EXPECT_EQ(parser.value_after_option(1, {"--channel", "-c"}), 3);
    EXPECT_EQ(parser.value_after_option(1, {"-c"}), 4);
    // The empty argument behind -if is passed over, which makes "-t" its value.
    EXPECT_EQ(parser.value_after_option("", {"-if"}), "-t");
    EXPECT_EQ(parser.value_after_option("no value", {"-last"}), "no value");
    // Wrapping around finds neither the argument just matched nor the program name, and -T differs
    // from -t by case.
    EXPECT_FALSE(parser.find_any_option({"-last", "ombrix", "-T"}));
    EXPECT_EQ(parser.value_after_option(0, {"-t"}), 5);
    EXPECT_EQ(parser.value_after_option("no forms", {}), "no forms");
    EXPECT_FALSE(parser.find_option("-x"));
    // After a failed search there is no next argument, whatever the cursor had reached before.
    EXPECT_EQ(parser.next_argument("not found"), "not found");
}

TEST(OptionParser, ReadsNumbersThatFitAnInt) {
    constexpr int kNone = 99;
    // The fraction is cut off before the range is tested, so 2147483647.9 still fits while
    // 2147483648 gives the default. Text behind a number is ignored, but not text in front of it.
    const std::pair<const char*, int> cases[] = {
        {"5.9", 5},
        {"-2.7", -2},
        {" +7x", 7},
        {"1e3", 1000},
        {"0x1F", 31},
        {"2147483647.9", INT_MAX},
        {"-2147483648.9", INT_MIN},
        {"2147483648", kNone},
        {"-2147483649", kNone},
        {"1e999", kNone},
        {"inf", kNone},
        {"nan", kNone},
        {"--5", kNone},
        {"x7", kNone},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(parse({"-c", text}).value_after_option(kNone, {"-c"}), expected) << text;
}

TEST(ConfigFile, IsCutIntoArguments) {
    // A comment character counts only at the start of an argument, so "b;c" stays whole. An equals
    // sign joins its neighbours only with space on both sides: "a = 1" becomes "a=1", but "b= 2"
    // stays two arguments. That joining also skips comments and line ends, as "a=[b]" shows. A
    // line end inside quotes is read as a plain \n.
    const std::pair<std::string, Texts> cases[] = {
        {"# one\n  ; two\na ;three\nb;c 'd'#e # last", {"a", "b;c", "d#e"}},
        {"a=1\r\nb='2\r\n3'\r\nc\rd\fe", {"a=1", "b=2\n3", "c\rd\fe"}},
        {"a = 1 b= 2 c =3 d =", {"a=1", "b=", "2", "c", "=3", "d="}},
        {"a = # note\n[b] c", {"a=[b]", "c"}},
        {R"('a b'c 'd\\' '\'#' e\ f \'g\)", {"a bc", "d\\", "'#", "e f", "'g"}},
        {"x=${& a ${:'b\\ }c} y", {"x=a'b\\ c", "y"}},
        {"a\\${:b c} \\${:d} e$\\{:f g}", {"a", "c}", "d", "e", "g}"}},
        {"a 'open quote", {"a", "open quote"}},
        {"a${open b", {"a"}},
        {"a '' b", {"a"}},
        {"a \xFF b", {"a"}},
        {" \n", {}},
    };
    const TempDir directory;
    const std::string path = directory / "test.ini";
    for (const auto& [text, expected] : cases) {
        writeFile(path, text);
        // The path takes the place of the program name, so the list starts right behind it.
        EXPECT_EQ(argumentsAfter(OptionParser(path, "#;"), path), expected) << text;
    }
}

TEST(ConfigFile, TakesOtherCommentCharacters) {
    const TempDir directory;
    const std::string path = directory / "test.ini";
    writeFile(path, "a %b\nc\td #e");
    // The third string ends a comment instead of the line end, so everything from % to the tab is
    // skipped, including the line between.
    EXPECT_THAT(argumentsAfter(OptionParser(path, "%", "\t"), path), ElementsAre("a", "d", "#e"));
}

TEST(ConfigFile, SkipsTheRestOfALongLineAndOfAnEndlessFile) {
    const TempDir directory;
    const std::string path = directory / "test.ini";
    const std::string longValue(kMaxLineBytes, 'x');
    // The second line is too long and is dropped with its open quote, which would otherwise
    // swallow "d=4". The last line has exactly the permitted length and is kept.
    writeFile(path, "a=1\r\nb=" + longValue + " c=3 'open\r\nd=4\n" + longValue + "\n");
    const OptionParser file(path, "#;");
    EXPECT_THAT(argumentsAfter(file, path), ElementsAre("a=1", "d=4", longValue));
    EXPECT_THAT(file.skipped().long_lines, ElementsAre(2));
    EXPECT_FALSE(file.skipped().rest_of_file);

    const OptionParser zeros("/dev/zero");
    EXPECT_EQ(zeros.lookup_variable(""), nullptr);
    EXPECT_THAT(zeros.skipped().long_lines, IsEmpty());
    EXPECT_TRUE(zeros.skipped().rest_of_file);
}

TEST(ConfigFile, KeepsTheSameLongestLineWithEitherLineEnd) {
    const TempDir directory;
    const std::string path = directory / "test.ini";
    for (const std::size_t bytes : {kMaxLineBytes - 1, kMaxLineBytes, kMaxLineBytes + 1}) {
        // "a=" takes two bytes of the line, and the line end is not counted.
        const std::string value(bytes - 2, 'x');
        for (const std::string lineEnd : {"\n", "\r\n"}) {
            writeFile(path, "a=" + value + lineEnd + "b=1" + lineEnd);
            const OptionParser file(path, "#;");
            const bool kept = bytes <= kMaxLineBytes;
            const auto* a = file.lookup_variable("a");
            EXPECT_EQ(a != nullptr, kept) << bytes << lineEnd.size();
            EXPECT_TRUE(!a || a->text == value) << bytes << lineEnd.size();
            EXPECT_EQ(file.skipped().long_lines, kept ? std::vector<int>{} : std::vector{1})
                << bytes << lineEnd.size();
            // The line behind a dropped one must still be read, whichever line end is used.
            ASSERT_NE(file.lookup_variable("b"), nullptr);
            EXPECT_EQ(file.lookup_variable("b")->text, "1");
        }
    }
}

TEST(ConfigFile, IsEmptyWhenItCannotBeRead) {
    const TempDir directory;
    for (const std::string& path : {directory / "missing", directory / "."})
        EXPECT_THAT(argumentsAfter(OptionParser(path), path), IsEmpty());
}

}  // namespace
}  // namespace ombrix::test
