/*
 * Loads arbitrary bytes as a channel list and aborts if the table outgrows its limit or the count
 * returned contradicts it.
 */
#include <cstdlib>

#include "app/channel_list.h"
#include "support/files.h"

namespace ombrix::test {

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Made once and shared by all inputs; each overwrites the same file.
    static const TempDir directory;
    writeFile(directory / "list", std::span(data, size));

    ChannelTable table;
    const int count = loadChannelList(table, directory / "list");
    if (table.count() > MAX_CHANNELS || (count != 0 && count != table.count())) std::abort();
    return 0;
}

}  // namespace ombrix::test
