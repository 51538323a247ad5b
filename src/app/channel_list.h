#pragma once

#include <atomic>
#include <string>
#include <vector>

namespace ombrix {

inline constexpr int MAX_CHANNELS = 500;

enum class ChannelType { File = 0, Network = 1 };

struct ChannelEntry {
    ChannelType type = ChannelType::File;
    /// The list's own bytes, which need not be UTF-8. Empty in a plain list.
    std::string name;
    /// A file's path, or "address:port".
    std::string url;

    /// What the caption and the Channel List call it: its name, or else its address.
    const std::string& shownName() const { return name.empty() ? url : name; }
};

/// Channel n is entry n - 1. The entries never change after start-up, so any thread may read them.
/// Only the main thread changes the two numbers.
struct ChannelTable {
    /// The channel watched before the current one, or 0.
    std::atomic<int> previous = 0;
    /// 0 while nothing plays, or a file that the user opened.
    std::atomic<int> current = 0;
    std::vector<ChannelEntry> entries;

    int count() const { return static_cast<int>(entries.size()); }
};

/// Fills a new table from an M3U list or a plain list of file paths, and returns the number of
/// entries. 0 is failure: the file can't be read, has no entry, ends in the middle of one, or goes
/// on far beyond any list.
int loadChannelList(ChannelTable& table, const std::string& fileName);

}  // namespace ombrix
