/*
 * Turns a command line or the elements of a configuration file into one flat list of arguments and
 * answers searches in it. Both constructors end in `parse_argument_list`, which goes through the
 * elements once and in order, so an expression can use only variables that earlier elements
 * defined. After that, `find_option` and `next_argument` work together through the cursor and the
 * result of the last search: a value is asked for right after its option was found. Both also mark
 * what they hand out, which `argumentEntries` passes on.
 */
#include "options/option_parser.h"

#include <algorithm>
#include <cassert>

#include "options/text.h"

namespace ombrix {
namespace {

// No single character passes both tests, so a label has at least two and the caller can cut off
// both brackets. "[]" is a label with an empty name.
bool isSectionLabel(std::string_view element) {
    return element.starts_with('[') && element.ends_with(']');
}

// A run of separators counts as one and those at either end are ignored, so no word is empty: with
// spaces, " a  b" gives "a" and "b". After the last word `end` is npos, which `substr` clamps and
// the next search returns again, ending the loop.
std::vector<std::string> cutIntoWords(std::string_view text, std::string_view separators) {
    std::vector<std::string> words;
    for (auto start = text.find_first_not_of(separators); start != text.npos;) {
        const auto end = text.find_first_of(separators, start);
        words.emplace_back(text.substr(start, end - start));
        start = text.find_first_not_of(separators, end);
    }
    return words;
}

}  // namespace

OptionParser::OptionParser(int argc_, const char* const* argv, std::string_view field_separator)
    : field_separator(field_separator) {
    // The list must have a first element, which `parse_argument_list` takes without a check.
    assert(argc_ >= 1);
    parse_argument_list(Texts(argv, argv + argc_));
}

OptionParser::OptionParser(const std::string& file_name, std::string_view comment_start,
                           std::string_view comment_end, std::string_view field_separator)
    : comment_start(comment_start), comment_end(comment_end), field_separator(field_separator) {
    Texts elements = read_config_file(file_name);
    // The file name takes the place that the program's name has on a command line, so real
    // arguments start at index 1 in both cases.
    elements.insert(elements.begin(), file_name);
    parse_argument_list(elements);
}

void OptionParser::parse_argument_list(const Texts& elements) {
    Texts stack;
    arguments.push_back(elements.front());
    for (std::size_t i = 1; i < elements.size(); ++i) {
        const std::string_view element = elements[i];
        // Only elements that are empty as given are dropped here. One that becomes empty through
        // its expressions stays in the list, and `next_argument` deals with it.
        if (element.empty()) continue;
        if (isSectionLabel(element)) {
            const std::string name = replaceExpressions(element.substr(1, element.size() - 2));
            section = apply_section_label(name, stack);
            arguments.emplace_back(element);
        } else {
            const std::string replaced = replaceExpressions(element);
            // After "[network]" the element "port=80" is stored as "network/port=80", which below
            // defines the variable "network/port" with the value "80". Only the first equals sign
            // divides.
            arguments.push_back(section + replaced);
        }
        const std::string_view argument = arguments.back();
        if (const auto equals = argument.find('='); equals != argument.npos)
            defineVariable(argument.substr(0, equals), argument.substr(equals + 1));
    }
    taken.assign(arguments.size(), false);
}

// The stack holds the levels of the label before. After "[a/b]", "[../c]" leads to "a/c/", "[./c]"
// to "a/b/c/" and "[c]" to "c/". A "../" too many is ignored, and "[]" leads back to the root, an
// empty path.
std::string OptionParser::apply_section_label(std::string_view name, Texts& stack) {
    if (name.starts_with("../")) {
        while (consumePrefix(name, "../"))
            if (!stack.empty()) stack.pop_back();
    } else if (!consumePrefix(name, "./")) {
        stack.clear();
    }
    // Each round takes a level or at least a slash off the name, so the loop ends. The last level
    // has no slash after it, and then `consumePrefix` changes nothing.
    while (!name.empty()) {
        stack.emplace_back(name.substr(0, name.find('/')));
        name.remove_prefix(stack.back().size());
        consumePrefix(name, "/");
    }

    std::string path;
    for (const std::string& level : stack) path += level + '/';
    return path;
}

/// Nested expressions are left to the evaluator, and one that is never closed is dropped.
std::string OptionParser::replaceExpressions(std::string_view text) {
    std::string result;
    std::size_t depth = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A "${" with nothing after it is ordinary text. Otherwise only the outermost one sets
        // `start`: in "${a${b}c}" the depth goes 1, 2, 1, 0, and "a${b}c" is expanded as a whole.
        if (i + 2 < text.size() && text.substr(i, 2) == "${") {
            if (depth++ == 0) start = i + 2;
        } else if (depth == 0) {
            result += text[i];
        } else if (text[i] == '}' && --depth == 0) {
            result += expandWithinBounds(text.substr(start, i - start));
        }
    }
    return result;
}

// A later definition replaces the earlier one in place. A new name can move the entries in memory,
// so no pointer from `lookup_variable` may be kept across this call.
void OptionParser::defineVariable(std::string_view name, std::string_view value) {
    auto entry = std::ranges::find(variables, name, &variable_entry::name);
    if (entry == variables.end()) entry = variables.insert(entry, {std::string(name)});
    entry->words = cutIntoWords(value, field_separator);
    entry->text = value;
}

const OptionParser::variable_entry* OptionParser::lookup_variable(std::string_view name) const {
    const auto entry =
        std::ranges::find(variables, prefix + std::string(name), &variable_entry::name);
    return entry == variables.end() ? nullptr : &*entry;
}

bool OptionParser::find_option(std::string_view name) {
    const std::string term = prefix + std::string(name);
    const auto search = [&](std::size_t from, std::size_t to) {
        // The search begins at the cursor itself, so asking twice for an option finds the same
        // place. `next_argument` moves past it: with "-v a -v b", a second search for "-v" then
        // finds the second one. A failed search leaves the cursor where it was.
        for (std::size_t i = from; i < to; ++i) {
            if (arguments[i] != term) continue;
            cursor = i;
            taken[i] = true;
            return true;
        }
        return false;
    };
    const std::size_t wrapLimit = std::min(cursor, arguments.size() - 1);
    const bool found = search(cursor, arguments.size()) || (wrap_search && search(1, wrapLimit));
    last_search_failed = !found;
    return found;
}

// Stops at the first spelling found, so an earlier spelling wins even when a later one stands
// nearer to the cursor.
bool OptionParser::find_any_option(Forms forms) {
    return std::ranges::any_of(forms, [this](std::string_view name) { return find_option(name); });
}

std::string OptionParser::next_argument(std::string_view fallback) {
    if (last_search_failed) return std::string(fallback);
    // The cursor stops one past the last argument, so further calls keep giving the fallback.
    cursor = std::min(cursor + 1, arguments.size());
    if (cursor == arguments.size()) return std::string(fallback);
    taken[cursor] = true;
    return arguments[cursor].empty() ? std::string(fallback) : arguments[cursor];
}

std::string OptionParser::value_after_option(std::string_view fallback, Forms forms) {
    return find_any_option(forms) ? next_argument(fallback) : std::string(fallback);
}

int OptionParser::value_after_option(int fallback, Forms forms) {
    // The empty fallback is not a number, so a missing option, a missing value and an unreadable
    // one all give the caller's number.
    return readInteger(value_after_option("", forms)).value_or(fallback);
}

std::vector<OptionParser::ArgumentEntry> OptionParser::argumentEntries() const {
    std::vector<ArgumentEntry> entries;
    for (std::size_t i = 1; i < arguments.size(); ++i) entries.push_back({arguments[i], taken[i]});
    return entries;
}

}  // namespace ombrix
