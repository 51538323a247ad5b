#pragma once

#include <string>

#include "app/options.h"
#include "pipeline/audio/sdl_audio.h"
#include "pipeline/source/source.h"

namespace ombrix {

/// What the video window's caption says. Main thread only.
class TitleInfo {
public:
    explicit TitleInfo(const Options& options) : options(options) {}

    std::string caption() const;

    /// Puts the caption on the window.
    void refresh() const;

    void updateAudio(const sdl_audio_state& audio);
    /// In the order of the aspect keys' cycle. An index or mode without a text changes nothing.
    void setAspectText(int index);
    void setDeinterlacerName(DeinterlaceMode mode);

    bool recording = false;
    bool stereo = false;
    bool surfing = false;
    std::string channelName;
    int channelNumber = 0;  // 0 for a file
    /// Why the channel cannot play, said at the end of the caption.
    SourceFault fault = SourceFault::None;

private:
    const Options& options;
    const char* aspectText = "AR: auto";
    const char* deinterlacerName = "Weave";
    int volume = 100;  // percent
    char audioMode = 'S';
};

}  // namespace ombrix
