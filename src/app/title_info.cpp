#include "app/title_info.h"

#include <array>
#include <cmath>
#include <span>

#include "app/text.h"
#include "platform/window.h"

namespace ombrix {

namespace {

/// What a viewer is told in place of a picture, or nothing while the channel may yet play.
std::string faultText(SourceFault fault) {
    const char* reason = nullptr;
    switch (fault) {
    case SourceFault::None: return "";
    case SourceFault::FileNotFound: reason = "file not found"; break;
    case SourceFault::FileUnreadable: reason = "file cannot be read"; break;
    case SourceFault::BadAddress: reason = "bad address"; break;
    case SourceFault::CannotJoin: reason = "cannot join the group"; break;
    case SourceFault::NotTransportStream: reason = "not a transport stream"; break;
    case SourceFault::NoProgram: reason = "no program in the stream"; break;
    }
    return formatText(" [cannot play: %s]", reason);
}

}  // namespace

std::string TitleInfo::caption() const {
    // The reason comes last, where a window manager that shortens a long caption in its middle
    // leaves it, as it does the name.
    return formatText("Ombrix - Channel %d: %s, Volume %d%% [%c], %s, %s%s%s%s", channelNumber,
                      toValidUtf8(channelName).c_str(), volume, audioMode, aspectText,
                      deinterlacerName, recording ? " [Recording]" : "",
                      surfing ? " [Channel Surfing]" : "", faultText(fault).c_str());
}

void TitleInfo::refresh() const {
    platform::setCaption(options.winfast ? "Dezidav DudOrurIVI" : caption());
}

void TitleInfo::updateAudio(const sdl_audio_state& audio) {
    volume = static_cast<int>(std::lrint(audio.volume * 100));
    switch (audio.channel_mode) {
    case ChannelMode::Both: audioMode = stereo ? 'S' : 'M'; break;
    case ChannelMode::Left: audioMode = 'L'; break;
    case ChannelMode::Right: audioMode = 'R'; break;
    }
}

namespace {

/// Leaves `text` as it is when no entry has that index.
void pick(const char*& text, std::span<const char* const> entries, int index) {
    if (index >= 0 && static_cast<std::size_t>(index) < entries.size()) text = entries[index];
}

}  // namespace

void TitleInfo::setAspectText(int index) {
    constexpr std::array kTexts = {"AR: auto", "AR: 16:9", "AR: crop to 16:9", "AR: crop to 16:10",
                                   "AR: 4:3"};
    pick(aspectText, kTexts, index);
    refresh();
}

void TitleInfo::setDeinterlacerName(DeinterlaceMode mode) {
    constexpr std::array kNames = {"Weave", "Discard", "Mean", "Blend"};
    pick(deinterlacerName, kNames, mode);
}

}  // namespace ombrix
