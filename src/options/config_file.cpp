#include <algorithm>
#include <fstream>
#include <utility>

#include "options/lines.h"
#include "options/option_parser.h"
#include "options/text.h"

namespace ombrix {
namespace {

/// The file with CR LF turned into LF, as far as it can be read within its bounds. A line too long
/// to read whole is left out: cut short, its value would be another, and a quote in it could
/// take the lines after it along.
std::string readTextFile(const std::string& path, OptionParser::skipped_parts& skipped) {
    std::ifstream file(path, std::ios::binary);
    LineReader lines(file, OptionParser::kMaxFileBytes);
    std::string text;
    for (std::string line; lines.next(line);) {
        if (lines.wasCut()) {
            skipped.long_lines.push_back(lines.lineNumber());
            line.clear();
        }
        text += line;
        if (lines.wasEnded()) text += '\n';
    }
    skipped.rest_of_file = lines.reachedBound();
    return text;
}

/// Cuts a text into tokens, dropping comments and resolving quotes and escapes.
class Tokenizer {
public:
    Tokenizer(std::string_view text, std::string_view commentStart, std::string_view commentEnd)
        : rest(text), commentStart(commentStart), commentEnd(commentEnd) {}

    /// Empty at the end of the text.
    std::string next() {
        skipSpaceAndComments();
        while (!rest.empty()) {
            const char character = take();
            if (character == ' ' || character == '\t' || character == '\n') break;
            if (character == '\'') {
                appendQuoted();
            } else if (character == '$' && rest.starts_with('{')) {
                appendExpression();
            } else {
                appendUnescaped(character);
            }
        }
        return std::exchange(token, {});
    }

private:
    char take() {
        const char character = rest.front();
        rest.remove_prefix(1);
        return character;
    }

    void skipSpaceAndComments() {
        rest = trimStart(rest);
        while (!rest.empty() && commentStart.find(rest.front()) != commentStart.npos)
            rest = trimStart(rest.substr(std::min(rest.find_first_of(commentEnd, 1), rest.size())));
    }

    void appendUnescaped(char character) {
        if (character != '\\') {
            token += character;
        } else if (!rest.empty()) {
            token += take();
        }
    }

    void appendQuoted() {
        while (!rest.empty() && !consumePrefix(rest, "'")) appendUnescaped(take());
    }

    /// Copies from the "$" just taken to the matching "}". Quotes and escapes mean nothing here.
    void appendExpression() {
        token += '$';
        std::size_t depth = 0;
        do {
            const char character = take();
            if (character == '{' && token.back() == '$') ++depth;
            if (character == '}') --depth;
            token += character;
        } while (depth > 0 && !rest.empty());
    }

    std::string_view rest;
    const std::string_view commentStart;
    const std::string_view commentEnd;
    std::string token;
};

/// Makes "key", "=" and "value" one element, whatever lines they stood on.
std::vector<std::string> joinAssignments(const std::vector<std::string>& tokens) {
    std::vector<std::string> elements;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        std::string& element = elements.emplace_back(tokens[i]);
        if (i + 1 == tokens.size() || tokens[i + 1] != "=") continue;
        element += '=';
        i += 2;
        if (i < tokens.size()) element += tokens[i];
    }
    return elements;
}

/// An empty token ('') and one that begins with the byte 0xFF count as the end of the file.
bool endsReading(std::string_view token) {
    return token.empty() || token.starts_with('\xFF');
}

}  // namespace

OptionParser::Texts OptionParser::read_config_file(const std::string& file_name) {
    const std::string text = readTextFile(file_name, skipped_in_file);
    Tokenizer tokenizer(text, comment_start, comment_end);
    Texts tokens;
    for (std::string token = tokenizer.next(); !endsReading(token); token = tokenizer.next())
        tokens.push_back(token);
    return joinAssignments(tokens);
}

}  // namespace ombrix
