#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace ombrix {

/// A command line or a configuration file as one list of arguments. A label such as "[network]"
/// puts "network/" in front of the arguments after it, "${...}" is replaced by its value, and
/// name=value defines a variable.
///
/// Nothing is reported but what of an over-long file was left unread: what is absent gives the
/// caller's default, and a fault in an expression gives a message in place of its value. A parser
/// belongs to one thread.
class OptionParser {
public:
    struct variable_entry {
        /// With its section, as in "network/interface".
        std::string name;
        /// The text cut at the field separators.
        std::vector<std::string> words;
        std::string text;
    };

    /// What of a configuration file was not read, for the caller to report.
    struct skipped_parts {
        /// Counted from 1: lines longer than `kMaxLineBytes`, which are left out.
        std::vector<int> long_lines;
        /// The file went on beyond `kMaxFileBytes`.
        bool rest_of_file = false;
    };

    /// The file that the player writes is some twenty lines, three of them with a path; a
    /// megabyte leaves room for any that is written by hand.
    static constexpr std::size_t kMaxFileBytes = 1024 * 1024;

    /// The spellings of one option, in the order in which they are tried.
    using Forms = std::initializer_list<std::string_view>;

    static constexpr std::string_view kDefaultFieldSeparator = " \t\n";

    OptionParser(int argc_, const char* const* argv,
                 std::string_view field_separator = kDefaultFieldSeparator);

    /// The last three are sets of characters. A file that can't be read counts as empty.
    explicit OptionParser(const std::string& file_name, std::string_view comment_start = "#",
                          std::string_view comment_end = "\n",
                          std::string_view field_separator = kDefaultFieldSeparator);

    const skipped_parts& skipped() const { return skipped_in_file; }

    /// Null when there is no such variable. The entry lives as long as the parser.
    const variable_entry* lookup_variable(std::string_view name) const;

    /// Searches from the cursor on, then from the start, and leaves the cursor at the option.
    bool find_option(std::string_view name);
    bool find_any_option(Forms forms);

    /// Moves the cursor to the next argument and returns it, even when it looks like an option.
    /// After a failed search, and past the last argument, gives the fallback.
    std::string next_argument(std::string_view fallback);

    std::string value_after_option(std::string_view fallback, Forms forms);
    int value_after_option(int fallback, Forms forms);

    struct ArgumentEntry {
        std::string text;
        /// Whether a search has found it or `next_argument` has given it.
        bool taken;
    };

    /// The arguments after the first as the searches see them: without the empty ones, with the
    /// expressions replaced and the section in front. For the caller to report what it left.
    std::vector<ArgumentEntry> argumentEntries() const;

private:
    using Texts = std::vector<std::string>;

    void parse_argument_list(const Texts& elements);
    static std::string apply_section_label(std::string_view name, Texts& stack);
    std::string replaceExpressions(std::string_view text);
    void defineVariable(std::string_view name, std::string_view value);

    // In config_file.cpp.
    Texts read_config_file(const std::string& file_name);

    // In expression.cpp. All but the first throw when the expansion outgrows its bounds.
    std::string expandWithinBounds(std::string_view expression);
    std::string expand_dollar_expression(std::string_view expression);
    Texts split_expression_args(std::string_view text, std::size_t minimum);
    std::string evaluate(std::string_view expression);
    std::string variableValue(std::string_view expression);
    std::string indirectValue(std::string_view name);
    std::string variableWords(const Texts& args);
    const variable_entry* lookupInSectionOrRoot(std::string_view name);
    void chargeExpansion(std::size_t bytes);

    /// Stands in front of every name that is looked up. Empty except during an expression's lookup.
    std::string prefix;
    /// The levels of the last label, each followed by "/".
    std::string section;
    /// The first is the name of the program or of the file.
    Texts arguments;
    /// One for each argument, set as a search finds it or `next_argument` gives it.
    std::vector<bool> taken;
    std::size_t cursor = 0;
    bool wrap_search = true;
    bool last_search_failed = true;
    std::vector<variable_entry> variables;
    std::string comment_start;
    std::string comment_end;
    std::string field_separator;
    skipped_parts skipped_in_file;

    /// How far the outermost expression under way has got toward its bounds.
    int expansion_depth = 0;
    std::size_t expansion_bytes = 0;
};

}  // namespace ombrix
