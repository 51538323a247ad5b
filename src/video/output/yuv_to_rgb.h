#pragma once

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <optional>

#include "pipeline/core/planes.h"

namespace ombrix {

/// The size of the only pixels that the conversion writes.
inline constexpr int kRgbPixelBytes = 4;

/// Where a pixel of four bytes keeps its three colours of eight bits each: the byte of each,
/// counted from the lowest address. The fourth byte is written 0.
struct PixelLayout {
    int redByte = 2;
    int greenByte = 1;
    int blueByte = 0;

    bool operator==(const PixelLayout&) const = default;
};

/// The layout of a surface's pixels, none when they are not four bytes with eight-bit colours.
std::optional<PixelLayout> pixelLayoutOf(const SDL_PixelFormat& format);

/// Converts `count` samples of one line of video range by ITU-R BT.601, as the shaders of the
/// other outputs do, into pixels of four bytes: luma 16 to 235 becomes 0 to 255, and each chroma
/// sample serves two columns, the first of them `luma`'s first. Rounded to the nearest and
/// clipped. The target needs no alignment.
using RgbKernel = void(std::uint8_t* target, const std::uint8_t* luma, const std::uint8_t* u,
                       const std::uint8_t* v, std::size_t count, const PixelLayout& layout);

RgbKernel yuvToRgb_c;
RgbKernel yuvToRgb_sse2;

/// The best for this processor.
RgbKernel* chooseYuvToRgb();

/// Converts that part of a 4:2:0 frame of `frameWidth` by `frameLines` (plane order: U, V, luma)
/// into pixels at `target`. A column or line that the area has past the frame repeats its last,
/// for a rectangle of odd size around a frame of even size.
void convertToRgb(RgbKernel* kernel, std::uint8_t* target, int targetPitch,
                  const SourcePlanes& planes, const Pitches& pitches, int frameWidth,
                  int frameLines, FrameArea area, const PixelLayout& layout);

}  // namespace ombrix
