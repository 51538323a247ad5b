#pragma once

#include <string>

namespace ombrix::test {

/// The path of what ffmpeg makes of these arguments. It is made once and kept in the build folder.
std::string ffmpegOutput(const std::string& arguments, const std::string& format = "mpegts");

struct Colour {
    int red, green, blue;
};

inline constexpr Colour kBlack{0, 0, 0};
inline constexpr Colour kWhite{224, 224, 224};
inline constexpr Colour kRed{208, 32, 32};
inline constexpr Colour kGreen{32, 192, 32};
inline constexpr Colour kBlue{32, 32, 208};
inline constexpr Colour kYellow{208, 208, 32};
inline constexpr Colour kMagenta{192, 32, 192};
inline constexpr Colour kCyan{32, 192, 192};

/// A clip to judge the screen and the speakers by. Its quarters are `colour` and green above, blue
/// and white below, inside a yellow rim; a square in the middle blinks once a second.
struct TestCard {
    static constexpr int kRimPixels = 16;

    Colour colour = kRed;
    std::string video = "-c:v mpeg2video -q:v 4 -bf 2";
    std::string audio = "-c:a mp2";
    std::string size = "720x576";
    std::string aspect = "4:3";
    int leftHz = 440;
    int rightHz = 880;
    int seconds = 90;

    std::string path() const;
};

/// A still of 768 x 576 whose first field is light and whose second is black.
std::string combClip();

inline const std::string kH264 = "-c:v libx264 -preset ultrafast -g 25 -bf 2";
inline const std::string kAc3 = "-c:a ac3";

/// The tones' amplitude, full scale being 1.
inline constexpr double kToneLevel = 0.4;

}  // namespace ombrix::test
