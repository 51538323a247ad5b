#include "app/channel_list.h"

#include <fstream>
#include <optional>
#include <string_view>

#include "options/lines.h"
#include "options/text.h"
#include "pipeline/core/log.h"

namespace ombrix {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kHeaderTag = "#EXTM3U";
constexpr std::string_view kEntryTag = "#EXTINF";

/// 500 entries of a name line and an address line take well under a megabyte, comments and
/// attributes included. A file that holds fewer in this much is no channel list, and an endless
/// one ends here within a fraction of a second.
constexpr std::size_t kMaxListBytes = 16 * 1024 * 1024;

/// The header may carry attributes.
bool isHeader(std::string_view line) {
    return consumePrefix(line, kHeaderTag) && (line.empty() || isWhiteSpace(line.front()));
}

std::string nameIn(std::string_view entryLine) {
    const auto comma = entryLine.rfind(',');
    return comma == entryLine.npos ? "" : std::string(entryLine.substr(comma + 1));
}

/// A ";" ends a network address. In a file's path it is a character like any other.
ChannelEntry namedEntry(const std::string& name, std::string_view addressLine) {
    std::string_view address = addressLine;
    const bool hasScheme = consumePrefix(address, "udp://") || consumePrefix(address, "rtp://");
    if (!hasScheme || address.empty()) return {ChannelType::File, name, std::string(addressLine)};
    consumePrefix(address, "@");
    return {ChannelType::Network, name, std::string(trimEnd(address.substr(0, address.find(';'))))};
}

/// Turns the lines of a list into entries.
class ListParser {
public:
    /// The entry that this line completes, if any.
    std::optional<ChannelEntry> feed(std::string_view line) {
        ++lineNumber;
        line = trimEnd(line);
        if (awaitsAddress()) {
            const bool canBeAddress = !line.empty() && !line.starts_with('#');
            if (format != Format::M3u || canBeAddress) {
                entryLineNumber = 0;
                return namedEntry(name, line);
            }
        }

        consumePrefix(line, kByteOrderMark);
        if (line.empty()) return std::nullopt;
        if (format == Format::Unknown) format = isHeader(line) ? Format::M3u : Format::Plain;
        if (line.starts_with(kEntryTag)) {
            name = nameIn(line);
            entryLineNumber = lineNumber;
            return std::nullopt;
        }
        if (format == Format::M3u ? line.starts_with('#') : line == kHeaderTag) return std::nullopt;
        return ChannelEntry{ChannelType::File, "", std::string(line)};
    }

    bool awaitsAddress() const { return entryLineNumber != 0; }
    int unfinishedLine() const { return entryLineNumber; }

private:
    /// Only a list that begins with the header has comments: elsewhere "#" can begin a path.
    enum class Format { Unknown, Plain, M3u };

    Format format = Format::Unknown;
    int lineNumber = 0;
    /// The last "#EXTINF" line until its address is read. If the next one comes first, as when an
    /// address is commented out, that takes its place.
    int entryLineNumber = 0;
    std::string name;
};

}  // namespace

int loadChannelList(ChannelTable& table, const std::string& fileName) {
    if (fileName.empty()) return 0;
    std::ifstream file(fileName, std::ios::binary);
    if (!file) {
        logLine("Channel: Cannot open file %s", fileName.c_str());
        return 0;
    }

    ListParser parser;
    LineReader lines(file, kMaxListBytes);
    for (std::string line; table.count() < MAX_CHANNELS && lines.next(line);) {
        if (lines.wasCut()) {
            logLine("Channel: Line %d is longer than %zu bytes, the rest of it is skipped",
                    lines.lineNumber(), lines.maxLineBytes());
        }
        if (auto entry = parser.feed(line)) table.entries.push_back(std::move(*entry));
    }

    if (lines.reachedBound()) {
        logLine("Channel: File %s goes on beyond %zu bytes, it is no channel list",
                fileName.c_str(), lines.maxBytes());
        return 0;
    }
    if (parser.awaitsAddress()) {
        logLine("Channel: Truncated file at line %d", parser.unfinishedLine());
        return 0;
    }
    if (table.count() == MAX_CHANNELS)
        logLine("Channel: Max number for channel list is %d", MAX_CHANNELS);
    logLine("Channel: Found %d channels", table.count());
    return table.count();
}

}  // namespace ombrix
