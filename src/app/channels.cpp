/*
 * Switches what plays and whether it is recorded. setChannel and playFile take the same path:
 * closeChannel may refuse, then a new source is built, the caption is set, the source is opened
 * and its fault goes to the caption. The table's current number is 0 while a file plays, and
 * stepping starts from it. Recording restarts the open source with another file name.
 */
#include "app/channels.h"

#include <algorithm>

#include "pipeline/core/log.h"
#include "pipeline/source/file_source.h"
#include "pipeline/source/udp_source.h"
#include "platform/event_poll.h"

namespace ombrix {
namespace {

constexpr Uint32 kPauseBetweenChannelsMs = 50;

PipelineContext contextOf(Player& player) {
    return {*player.globalTimer, player.eventQueue, player.ui.streamObserver()};
}

// Clears the last source's fault, so it goes before open(); followSourceFault fills in the new one
// afterwards.
void showChannel(Player& player, int number, const std::string& name) {
    player.titleInfo.channelNumber = number;
    player.titleInfo.channelName = name;
    player.titleInfo.fault = SourceFault::None;
    player.titleInfo.refresh();
}

void showRecording(Player& player) {
    player.titleInfo.recording = player.options.recording;
    player.titleInfo.refresh();
}

bool canRecord(const Player& player) {
    if (player.source && player.source->canRecord()) return true;
    logLine("Channel: Cannot record, no network channel is open");
    return false;
}

}  // namespace

bool closeChannel(Player& player) {
    ChannelTable& table = player.channelTable;
    // A current of 0 skips the question, so a recording flag set before the first channel survives
    // into setChannel, which then keeps recordfile.
    if (table.current != 0 && player.options.recording) {
        if (!player.ui.ask("Recording in progress",
                           "Recording is in progress and changing the channel will stop it.\n"
                           "Do you want to continue?")) {
            return false;
        }
        player.options.recording = false;
    }
    showRecording(player);

    if (player.source) {
        // The next source gets the same event queue, so the old source must be gone and the queue
        // drained, until wait_pop() returns false, before one is built.
        player.source.reset();
        if (player.audioState) player.audioState->sdl_audio_close();
        while (player.eventQueue.wait_pop()) {
        }
        logLine("Channel: Channel closed.");
    }
    // Leaving channel 7 gives previous 7 and current 0; closing a file afterwards keeps that 7.
    if (table.current != 0) table.previous = table.current.exchange(0);
    return true;
}

bool setChannel(Player& player, int number) {
    ChannelTable& table = player.channelTable;
    Options& options = player.options;
    // The range test comes first, so a wrong number neither asks about a recording nor stops what
    // plays.
    if (number < 1 || number > table.count() || !closeChannel(player)) return false;
    platform::pauseThread(kPauseBetweenChannelsMs);
    if (!options.recording) options.recordfile.assign("");

    const ChannelEntry& entry = table.entries[number - 1];
    if (entry.type == ChannelType::Network) {
        player.source = std::make_unique<udpSource>(contextOf(player), options.interface.str(),
                                                    options.recordfile.str());
    } else {
        player.source = std::make_unique<fileSource>(contextOf(player));
    }
    // Set before open(), so a channel that fails to open is still current and stepping goes on
    // from it.
    table.current = number;
    showChannel(player, number, entry.shownName());
    logLine("Channel: Set channel to %d:%s", number, entry.name.c_str());
    const bool opened = player.source->open(entry.url);
    followSourceFault(player);
    if (opened) player.ui.selectChannel(number);
    return opened;
}

bool setStartChannel(Player& player) {
    Options& options = player.options;
    const int count = player.channelTable.count();
    if (const int wanted = options.channel; wanted < 1 || wanted > count) {
        logLine("Main: Start channel %d is not a channel of %s (1 to %d); 1 is used", wanted,
                options.channellist.str().c_str(), count);
        // Written back, so the option holds the number in use. With an empty list setChannel
        // refuses 1 as well.
        options.channel = 1;
    }
    return setChannel(player, options.channel);
}

bool playFile(Player& player, const std::string& path) {
    if (path.empty() || !closeChannel(player)) return false;
    platform::pauseThread(kPauseBetweenChannelsMs);
    player.source = std::make_unique<fileSource>(contextOf(player));
    showChannel(player, 0, path);
    logLine("Channel: Open file: %s", path.c_str());
    const bool opened = player.source->open(path);
    followSourceFault(player);
    return opened;
}

void nextChannel(Player& player) {
    // With 5 channels, 5 % 5 + 1 gives 1, and 2 gives 3. While a file plays, 0 gives 1.
    setChannel(player, player.channelTable.current % player.channelTable.count() + 1);
}

void previousChannel(Player& player) {
    const int current = player.channelTable.current;
    // While a file plays, 0 gives -1, which setChannel refuses, so the file plays on.
    setChannel(player, current == 1 ? player.channelTable.count() : current - 1);
}

void setRecording(Player& player, const std::string& file) {
    if (!canRecord(player)) return;
    player.source->stop();
    player.source->set_record_file(file);
    player.options.recording = !file.empty();
    if (!file.empty()) player.options.recordfile.assign(file);
    player.source->start();
    showRecording(player);
}

void toggleRecording(Player& player) {
    if (!canRecord(player)) return;
    if (player.options.recording) return setRecording(player, "");

    LockedString& directory = player.options.recordingdir;
    if (directory.empty()) directory.assign("./");
    // A backslash ends it too, as it does not go into a recording's name either.
    if (const std::string path = directory.str(); !path.ends_with('/') && !path.ends_with('\\')) {
        directory.append('/');
    }

    const std::time_t now = std::time(nullptr);
    std::tm start{};
    localtime_r(&now, &start);
    const int number = player.channelTable.current;
    const std::string& name = player.channelTable.entries[number - 1].name;
    setRecording(player, directory.str() + recordingFileName(start, number, name));
}

void followRecordingState(Player& player) {
    // The flag is what was asked for, isRecording() what happens. Without a source there is
    // nothing to compare, so a flag set ahead stays.
    if (!player.options.recording || !player.source || player.source->isRecording()) return;
    player.options.recording = false;
    showRecording(player);
}

void followSourceFault(Player& player) {
    const SourceFault fault = player.source ? player.source->fault() : SourceFault::None;
    if (fault == player.titleInfo.fault) return;
    player.titleInfo.fault = fault;
    player.titleInfo.refresh();
}

std::string recordingFileName(const std::tm& start, int channelNumber, std::string channelName) {
    // Taken as unsigned: where char is signed, UTF-8 bytes from 0x80 up would be negative and
    // count as below a space.
    const auto unsafe = [](unsigned char c) {
        return c == '/' || c == '\\' || c < ' ' || c == 0x7F;
    };
    std::ranges::replace_if(channelName, unsafe, '_');
    std::string name = formatText("%d%02d%02d %02d%02d%02d - %d %s", start.tm_year + 1900,
                                  start.tm_mon + 1, start.tm_mday, start.tm_hour, start.tm_min,
                                  start.tm_sec, channelNumber, channelName.c_str());

    // Room stays for the tick count that tells it from an existing file.
    constexpr std::size_t kMaxBytes = platform::kMaxFileNameBytes - sizeof " - 4294967295.ts";
    if (name.size() > kMaxBytes) {
        // name[length] is the first byte cut off. While it continues a character the cut moves
        // back, by 3 bytes at most, as a UTF-8 character has up to 4. If a 3-byte character begins
        // at kMaxBytes - 1, one step back removes it whole.
        std::size_t length = kMaxBytes;
        while (length > kMaxBytes - 3 && (name[length] & 0xC0) == 0x80) --length;  // inside UTF-8
        name.resize(length);
    }
    return name + ".ts";
}

}  // namespace ombrix
