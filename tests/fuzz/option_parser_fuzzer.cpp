/*
 * Sends the same bytes through the option code three times: as an INI file, as a command line and
 * as a quoted value. The first two runs only have to return, while the third aborts unless the
 * value comes back unchanged. It must run after readIniFile, because it overwrites the same file.
 */
#include <cstdlib>

#include "app/options.h"
#include "options/option_parser.h"
#include "support/files.h"

namespace ombrix::test {
namespace {

/// Each line is one argument.
void parseAsCommandLine(std::string text) {
    std::vector<const char*> arguments = {"ombrix", text.c_str()};
    for (char& character : text) {
        if (character != '\n') continue;
        // Splits the text in place, so the arguments point into it and it must outlive them.
        // "a\nb" gives "ombrix", "a" and "b".
        character = '\0';
        arguments.push_back(&character + 1);
    }
    OptionParser parser(arguments.size(), arguments.data());
    parser.value_after_option(1, {"-c"});
    parser.value_after_option("", {"-i", "-c"});
    parser.next_argument("");
}

bool survivesQuoting(const std::string& text, const std::string& path) {
    writeFile(path, "key=" + quoteIniValue(text) + '\n');
    const OptionParser parser(path, "#;");
    const auto* variable = parser.lookup_variable("key");
    return variable && variable->text == text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const TempDir directory;
    const std::string path = directory / "fuzz.ini";
    const std::string text(data, data + size);

    writeFile(path, text);
    Options options;
    readIniFile(options, path);
    parseAsCommandLine(text);
    if (!survivesQuoting(text, path)) std::abort();
    return 0;
}

}  // namespace ombrix::test
