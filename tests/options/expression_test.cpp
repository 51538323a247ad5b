/*
 * Checks the ${ } language of option values by evaluating one expression at a time. Each text
 * becomes the variable "result" in section "s", amid a fixed set of other variables, and its
 * expanded value is compared with the expected one. Failures appear as << >> messages inside that
 * value, so they are compared the same way.
 */
#include <gmock/gmock.h>

#include "options/option_parser.h"

namespace ombrix::test {
namespace {

constexpr char kFirstIndex[] = "<<1st index out of range>>";
constexpr char kSecondIndex[] = "<<2nd index out of range>>";
constexpr char kTooLarge[] = "<< ${ }: expansion too deep or too large>>";

std::string undefined(const std::string& name) {
    return "<<${ } variable '" + name + "' undefined>>";
}

std::string evaluate(const std::string& text) {
    const std::string assignment = "result=" + text;
    // Order matters: "later" follows the result and must stay unknown to it. ${: } keeps its
    // content unexpanded, so "formula" holds an expression as text, "self" calls itself and
    // "twice" calls itself two times.
    const char* const arguments[] = {
        "ombrix",
        "root=1",
        "both=outer",
        "[s]",
        "both=inner",
        "list=p q  r",
        "name=root",
        "formula=${:${+ ${root} 1} ignored}",
        "self=${:${!self}}",
        "twice=${:${!twice}${!twice}}",
        assignment.c_str(),
        "later=1",
    };
    return OptionParser(std::size(arguments), arguments).lookup_variable("s/result")->text;
}

void expectValues(std::initializer_list<std::pair<std::string, std::string>> cases) {
    for (const auto& [text, expected] : cases) EXPECT_EQ(evaluate(text), expected) << text;
}

TEST(Expression, FindsEarlierVariablesInTheSectionThenAtTheRoot) {
    // ${! } evaluates the text a variable holds and keeps only the first part, so "formula" gives
    // 2 without "ignored". It takes its name literally, which is why ${name} is not expanded
    // there.
    expectValues({
        {"<${root}|${both}|${s/name}>", "<1|inner|root>"},
        {"${${name}}", "1"},
        {"${later}", undefined("later")},
        {"${<}", undefined("<")},
        {"${!formula}", "2.000000e+00"},
        {"${!list}", "p"},
        {"${!${name}}", undefined("${name}")},
    });
}

TEST(Expression, EndsAtItsMatchingBrace) {
    // An expression that is never closed drops the rest of the text. ${& } removes the space
    // between its arguments but not the space inside an expanded value.
    expectValues({
        {"a}b${", "a}b${"},
        {"a${root b", "a"},
        {"${: ${root} }", " ${root} "},
        {"${& a\t${list}  ${formula} }", "ap q  r${+ ${root} 1} ignored"},
        {"${& ${& ${list}}}", "pqr"},
    });
}

TEST(Expression, Calculates) {
    // Operators work from left to right: ${^ 2 3 2} is 8 squared, 64. Arguments that are not
    // finite are left out, and dividing by zero gives 0.0.
    expectValues({
        {"${+ 1 2 0.5}", "3.500000e+00"},
        {"${+ 4}", "4.000000e+00"},
        {"${+ 4 inf nan 1e999}", "4.000000e+00"},
        {"${- 1 2 3}", "-4.000000e+00"},
        {"${* 2 -3e100}", "-6.000000e+100"},
        {"${^ 2 3 2}", "6.400000e+01"},
        {"${/ 1 4 2}", "1.250000e-01"},
        {"${/ 1 0}", "0.0"},
        {"${/ 0 5}", "0.0"},
    });
}

TEST(Expression, ComparesNumbersAsNumbersAndTheRestAsText) {
    // The result is the position of the first later argument that fits, or 0: in ${== 2 3 2.0} it
    // is the second. 1e37 and 10e36 are equal as numbers but differ as text, and give 0.
    expectValues({
        {"${== 2 3 2.0}", "2"},
        {"${== abc abd abc}", "2"},
        {"${== 1e37 10e36}", "0"},
        {"${> 10 10 9}", "2"},
        {"${>= 10 11 10}", "2"},
        {"${< a a ab}", "2"},
        {"${<= 9 8 9}", "2"},
        {"${> 10 a}", "0"},
        {"${> \xE9 z}", "1"},
    });
}

TEST(Expression, Chooses) {
    expectValues({
        {"${?? 0 a b c}", "0"},
        {"${?? 1.5 a b c}", "b"},
        {"${?? -1 a b c}", "c"},
        {"${?? 1e30 a b c}", "c"},
        {"${?? x a b c}", "c"},
        {"${? 1 yes no}", "yes"},
        {"${? 2 yes no}", "no"},
        {"${? 0 yes}", undefined("?")},
        {"${? 1}", "<< ${ }: missing arguments>>"},
    });
}

TEST(Expression, Replaces) {
    // Replaced text is not searched again, or "a" to "aa" would never end.
    expectValues({
        {"${<-> banana a aa}", "baanaanaa"},
        {"${<-> aaa aa ${:}}", "a"},
        {"${<-> abc ${:} x}", "abc"},
    });
}

TEST(Expression, TakesCharactersAndWordsByIndex) {
    expectValues({
        {"${@: abc 1.5}", "c"},
        {"${@: abc 0 1}", "ab"},
        {"${@: abc 1 -1}", "bc"},
        {"${@: abc 2}", kFirstIndex},
        {"${@: ${:} 0}", kFirstIndex},
        {"${@: abc -1}", kFirstIndex},
        {"${@: abc 1 1}", kSecondIndex},
        {"${@: abc 0 2.1}", kSecondIndex},
        {"${@ list 2}", "r"},
        {"${@ list 0 2.4}", "p q r"},
        {"${@ list 1 -1}", "q r"},
        {"${@ list 2.6}", kFirstIndex},
        {"${@ list 1e30}", kFirstIndex},
        {"${@ list 0 2.6}", kSecondIndex},
        {"${@ list 0 x}", kSecondIndex},
        {"${@ none 0}", undefined("none")},
    });
}

TEST(Expression, GivesUpWhenItGrowsWithoutBound) {
    // Replacing each of 20,000 letters by 20,000 more would need 400 million bytes.
    const std::string many(20000, 'a');
    expectValues({
        {"${!self} ${root}", kTooLarge + std::string(" 1")},
        {"${!twice}", kTooLarge},
        {"${<-> " + many + " a " + many + "}", kTooLarge},
    });

    std::vector<const char*> doubling = {"ombrix", "a=1"};
    // Each of the 58 added definitions doubles the one before it, which without a limit would make
    // 2 to the power of 58 characters.
    doubling.resize(60, "a=${a}${a}");
    EXPECT_LT(OptionParser(doubling.size(), doubling.data()).lookup_variable("a")->text.size(),
              1'000'000u);
}

}  // namespace
}  // namespace ombrix::test
