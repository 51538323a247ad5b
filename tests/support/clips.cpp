/*
 * Makes the test clips by running ffmpeg and keeps them on disk between runs. ffmpegOutput names a
 * file by a hash of its arguments, so a repeated request costs only a look at the disk and any
 * changed argument makes a new file. combClip and TestCard::path just put together arguments for
 * it.
 */
#include "support/clips.h"

#include <unistd.h>

#include <filesystem>

#include "pipeline/core/locked_string.h"
#include "support/process.h"

namespace ombrix::test {
namespace {

std::string hex(Colour colour) {
    return formatText("0x%02x%02x%02x", colour.red, colour.green, colour.blue);
}

// The leading comma lets the result be appended to a filter chain.
std::string box(const std::string& area, Colour colour, const std::string& rest = "t=fill") {
    return ",drawbox=" + area + ":" + hex(colour) + ":" + rest;
}

}  // namespace

std::string ffmpegOutput(const std::string& arguments, const std::string& format) {
    const std::string path = formatText("%s/%016zx.%s", OMBRIX_CLIP_DIRECTORY,
                                        std::hash<std::string>()(arguments), format.c_str());
    if (std::filesystem::exists(path)) return path;
    // Under another name first: tests run side by side.
    const std::string draft = path + "." + std::to_string(getpid());
    std::filesystem::create_directories(OMBRIX_CLIP_DIRECTORY);
    // The format is stated because the draft's name ends in a process number, from which ffmpeg
    // could not tell it.
    shell("ffmpeg -v error -y " + arguments + " -f " + format + " '" + draft + "'");
    // Within one directory a rename takes effect in one step, so other processes see the whole
    // file or none.
    std::filesystem::rename(draft, path);
    return path;
}

std::string combClip() {
    return ffmpegOutput(
        "-f lavfi -i \"color=s=768x576,geq='if(mod(Y,2),16,235)'"
        ":128:128,trim=end_frame=1,loop=-1:1,setpts=N/25/TB\" "
        "-t 60 -c:v libx264 -preset ultrafast -qp 4");
}

std::string TestCard::path() const {
    // Later boxes cover earlier ones: quarters first, then the rim, then the square, white in the
    // first half of each second.
    const std::string picture =
        "color=" + hex(colour) + ":s=" + size + ":r=25" + box("iw/2:0:iw/2:ih/2", kGreen) +
        box("0:ih/2:iw/2:ih/2", kBlue) + box("iw/2:ih/2:iw/2:ih/2", kWhite) +
        box("0:0:iw:ih", kYellow, "t=" + std::to_string(kRimPixels)) +
        box("iw/2-24:ih/2-24:48:48", kBlack) +
        box("iw/2-24:ih/2-24:48:48", kWhite, "t=fill:enable='lt(mod(t,1),0.5)'") +
        ",trim=duration=1,loop=-1:25,setpts=N/25/TB";
    const std::string sound = formatText("aevalsrc=%g*sin(2*PI*%d*t)|%g*sin(2*PI*%d*t):s=48000",
                                         kToneLevel, leftHz, kToneLevel, rightHz);
    return ffmpegOutput(formatText("-f lavfi -i \"%s\" -f lavfi -i '%s' -t %d -aspect %s %s %s",
                                   picture.c_str(), sound.c_str(), seconds, aspect.c_str(),
                                   video.c_str(), audio.c_str()));
}

}  // namespace ombrix::test
