#include <cmath>
#include <functional>
#include <optional>

#include "options/option_parser.h"
#include "options/text.h"

namespace ombrix {
namespace {

using Args = std::vector<std::string>;

/// A variable can hold an expression that refers to itself, so an outermost expression is bounded
/// in depth, and in the text that it and all those inside it read and produce.
constexpr int kMaxExpansionDepth = 64;
constexpr std::size_t kMaxExpansionBytes = 64 * 1024;
struct ExpansionTooLarge {};

constexpr char kTooLarge[] = "<< ${ }: expansion too deep or too large>>";
constexpr char kMissingArgument[] = "<< ${ }: missing arguments>>";
constexpr char kBadFirstIndex[] = "<<1st index out of range>>";
constexpr char kBadSecondIndex[] = "<<2nd index out of range>>";

/// As a second index: up to the last character or word.
constexpr double kToTheEnd = -1;

std::string undefinedVariable(std::string_view name) {
    return "<<${ } variable '" + std::string(name) + "' undefined>>";
}

double numberOrZero(std::string_view text) {
    return readNumber(text).value_or(0);
}

/// In comparisons, selections and indices the value 1e37 is reserved to mean "no number".
std::optional<double> numberOrNone(std::string_view text) {
    const auto number = readNumber(text);
    return number == 1e37 ? std::nullopt : number;
}

/// The nearest whole number. It stays a double until it is known to be in range.
double position(double index) {
    return std::floor(index + 0.5);
}

std::string concatenate(const Args& args) {
    std::string result;
    for (const std::string& arg : args) result += arg;
    return result;
}

std::string replaceAll(const Args& args) {
    const std::string& search = args[1];
    if (search.empty()) return args[0];
    std::string result;
    for (std::string_view rest = args[0];;) {
        const auto found = rest.find(search);
        result += rest.substr(0, found);
        if (found == rest.npos) return result;
        result += args[2];
        if (result.size() > kMaxExpansionBytes) throw ExpansionTooLarge();
        rest.remove_prefix(found + search.size());
    }
}

struct Power {
    double operator()(double base, double exponent) const { return std::pow(base, exponent); }
};

template <typename Operation>
std::string calculate(const Args& args) {
    double result = numberOrZero(args[0]);
    for (std::size_t i = 1; i < args.size(); ++i)
        result = Operation()(result, numberOrZero(args[i]));
    return formatScientific(result);
}

std::string divide(const Args& args) {
    for (const std::string& arg : args)
        if (numberOrZero(arg) == 0) return "0.0";
    return calculate<std::divides<>>(args);
}

/// The number of the first later argument to which the first one stands in the relation, or 0.
template <typename Relation>
std::string compare(const Args& args) {
    const auto left = numberOrNone(args[0]);
    for (std::size_t i = 1; i < args.size(); ++i) {
        const auto right = numberOrNone(args[i]);
        if (left && right ? Relation()(*left, *right) : Relation()(args[0], args[i]))
            return std::to_string(i);
    }
    return "0";
}

std::string choose(const Args& args) {
    const auto selector = numberOrNone(args[0]);
    if (!selector || *selector < 0 || *selector >= args.size() - 1) return args.back();
    return args[position(*selector)];
}

/// A range of characters or words, both ends included.
struct Range {
    std::size_t first;
    std::size_t last;
};

/// What a valid first index and the optional second one, args[2], cover among `count` items.
/// None when the second is not above the first or fails `fits`.
std::optional<Range> rangeFrom(double from, const Args& args, std::size_t count, auto fits) {
    const auto first = static_cast<std::size_t>(position(from));
    if (args.size() == 2) return Range{first, first};
    const auto to = numberOrNone(args[2]);
    if (to == kToTheEnd) return Range{first, count - 1};
    if (!to || *to <= from || !fits(*to)) return std::nullopt;
    return Range{first, static_cast<std::size_t>(position(*to))};
}

std::string characters(const Args& args) {
    const std::string& text = args[0];
    const auto from = numberOrNone(args[1]);
    if (!from || *from < 0 || *from + 1 >= text.size()) return kBadFirstIndex;
    const auto range =
        rangeFrom(*from, args, text.size(), [&](double to) { return to <= text.size() - 1; });
    if (!range) return kBadSecondIndex;
    return text.substr(range->first, range->last - range->first + 1);
}

/// An operator whose value depends on its arguments alone.
struct Operator {
    std::string_view sign;
    std::size_t minimumArgs;
    std::string (*apply)(const Args&);
};

/// A sign stands before those that are its beginning.
constexpr Operator kOperators[] = {
    {"&", 1, concatenate},
    {"<->", 3, replaceAll},
    {"+", 2, calculate<std::plus<>>},
    {"-", 2, calculate<std::minus<>>},
    {"*", 2, calculate<std::multiplies<>>},
    {"/", 2, divide},
    {"^", 2, calculate<Power>},
    {"==", 2, compare<std::equal_to<>>},
    {">=", 2, compare<std::greater_equal<>>},
    {"<=", 2, compare<std::less_equal<>>},
    {">", 2, compare<std::greater<>>},
    {"<", 2, compare<std::less<>>},
    {"??", 2, choose},
    {"@:", 2, characters},
};

}  // namespace

std::string OptionParser::expandWithinBounds(std::string_view expression) {
    expansion_depth = 0;
    expansion_bytes = 0;
    try {
        return expand_dollar_expression(expression);
    } catch (const ExpansionTooLarge&) {
        return kTooLarge;
    }
}

void OptionParser::chargeExpansion(std::size_t bytes) {
    expansion_bytes += bytes;
    if (expansion_bytes > kMaxExpansionBytes) throw ExpansionTooLarge();
}

std::string OptionParser::expand_dollar_expression(std::string_view expression) {
    if (++expansion_depth > kMaxExpansionDepth) throw ExpansionTooLarge();
    std::string value = evaluate(expression);
    chargeExpansion(value.size());
    --expansion_depth;
    return value;
}

std::string OptionParser::evaluate(std::string_view expression) {
    if (expression == "<" || expression == ">") return variableValue(expression);

    std::string_view rest = expression;
    for (const auto& [sign, minimumArgs, apply] : kOperators)
        if (consumePrefix(rest, sign)) return apply(split_expression_args(rest, minimumArgs));
    if (consumePrefix(rest, ":")) return std::string(rest);
    if (consumePrefix(rest, "!")) return indirectValue(rest);
    if (consumePrefix(rest, "@")) return variableWords(split_expression_args(rest, 2));
    if (consumePrefix(rest, "?")) {
        const Args args = split_expression_args(rest, 2);
        if (numberOrZero(args[0]) == 1) return args[1];
        if (args.size() > 2) return args[2];
    }
    return variableValue(expression);
}

/// Nested expressions are replaced from the inside out. A value is not cut or searched again by
/// this call, though it is part of the text that the expression around it evaluates.
Args OptionParser::split_expression_args(std::string_view text, std::size_t minimum) {
    chargeExpansion(text.size());
    Args args(1);
    std::vector<std::size_t> openedAt;
    for (text = trimStart(text); !text.empty();) {
        std::string& arg = args.back();
        if (openedAt.empty() && isWhiteSpace(text.front())) {
            text = trimStart(text);
            if (!text.empty()) args.emplace_back();
        } else if (!openedAt.empty() && consumePrefix(text, "}")) {
            const std::size_t start = openedAt.back();
            openedAt.pop_back();
            arg.replace(start, arg.npos, expand_dollar_expression(arg.substr(start + 2)));
        } else {
            if (text.starts_with("${")) openedAt.push_back(arg.size());
            arg += text.front();
            text.remove_prefix(1);
        }
    }
    if (args.size() < minimum) args.resize(minimum, kMissingArgument);
    return args;
}

const OptionParser::variable_entry* OptionParser::lookupInSectionOrRoot(std::string_view name) {
    prefix = section;
    const variable_entry* inSection = lookup_variable(name);
    prefix.clear();
    return inSection ? inSection : lookup_variable(name);
}

std::string OptionParser::variableValue(std::string_view expression) {
    const std::string name = split_expression_args(expression, 1).front();
    const variable_entry* variable = lookupInSectionOrRoot(name);
    return variable ? variable->text : undefinedVariable(name);
}

std::string OptionParser::indirectValue(std::string_view name) {
    const variable_entry* variable = lookupInSectionOrRoot(name);
    return variable ? split_expression_args(variable->text, 2).front() : undefinedVariable(name);
}

std::string OptionParser::variableWords(const Args& args) {
    const variable_entry* variable = lookupInSectionOrRoot(args[0]);
    if (!variable) return undefinedVariable(args[0]);

    const Texts& words = variable->words;
    const auto fits = [&](double index) { return position(index) < words.size(); };
    const auto from = numberOrNone(args[1]);
    if (!from || *from < 0 || !fits(*from)) return kBadFirstIndex;
    const auto range = rangeFrom(*from, args, words.size(), fits);
    if (!range) return kBadSecondIndex;

    std::string result = words[range->first];
    for (std::size_t i = range->first + 1; i <= range->last; ++i) result += ' ' + words[i];
    return result;
}

}  // namespace ombrix
