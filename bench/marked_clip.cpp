/*
 * Writes each picture's number into a generated clip as black and white squares, and reads it back
 * from screen pixels. Both directions use one grid, so clips made with another grid cannot be
 * read.
 */
#include "bench/marked_clip.h"

#include "pipeline/core/locked_string.h"

namespace ombrix::bench {
namespace {

// Along the top, one square for each bit, and its opposite below it.
constexpr int kBits = 10;
constexpr int kColumns = 16;
constexpr int kRows = 9;

}  // namespace

std::string MarkedClip::path() const {
    std::string picture =
        formatText("testsrc2=s=%s:r=%d,noise=alls=12:allf=t", size, picturesPerSecond);
    picture += formatText(",drawbox=0:0:iw*%d/%d:ih*2/%d:black:t=fill", kBits, kColumns, kRows);
    // Ten bits reach 1023; 16 s at 60 pictures a second needs 960.
    for (int bit = 0; bit < kBits; ++bit) {
        for (const int row : {0, 1}) {
            // Picture 5 gets white upper squares for bits 0 and 2, and white lower ones for the
            // rest.
            picture += formatText(
                ",drawbox=iw*%d/%d:ih*%d/%d:iw/%d:ih/%d:white:t=fill:enable='mod(floor(n/"
                "%d)+%d,2)'",
                bit, kColumns, row, kRows, kColumns, kRows, 1 << bit, row);
        }
    }
    return test::ffmpegOutput(formatText(
        "-f lavfi -i \"%s\" -f lavfi -i \"aevalsrc='lt(mod(t,1),0.05)*0.5*sin(2*PI*1000*t)|"
        "0.3*sin(2*PI*1000*t)':s=48000\" -t %d -aspect 16:9 -g %d %s",
        picture.c_str(), kSeconds, gopPictures, codecs));
}

std::optional<int> readPictureNumber(const test::Desktop& desktop, const test::Rect& area) {
    // Samples a square's centre, away from its edges: in a 1024x576 area, the first is at (32,
    // 32).
    const auto isLight = [&](int column, int row) {
        return desktop
                   .pixel(area.x + area.width * (2 * column + 1) / (2 * kColumns),
                          area.y + area.height * (2 * row + 1) / (2 * kRows))
                   .green > 128;
    };
    int number = 0;
    for (int bit = 0; bit < kBits; ++bit) {
        const bool isSet = isLight(bit, 0);
        // Equal squares mean no marked picture, so a black screen is not taken for number 0.
        if (isSet == isLight(bit, 1)) return std::nullopt;
        number |= isSet << bit;
    }
    return number;
}

}  // namespace ombrix::bench
