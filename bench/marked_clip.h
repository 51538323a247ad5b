#pragma once

#include <optional>
#include <string>

#include "support/desktop.h"

namespace ombrix::bench {

/// A noisy 16:9 clip that can be read back from the screen and the speakers: each picture carries
/// its number, the left channel beeps at every full second, and the right one hums without a break.
struct MarkedClip {
    static constexpr int kSeconds = 16;
    static constexpr double kLeadSeconds = 0.7;  // of ffmpeg's pictures over their PCR

    const char* name;
    const char* size;
    int picturesPerSecond;
    int gopPictures;
    const char* codecs;

    std::string path() const;
};

/// The number of the picture that fills that part of the screen, if one does.
std::optional<int> readPictureNumber(const test::Desktop& desktop, const test::Rect& area);

}  // namespace ombrix::bench
