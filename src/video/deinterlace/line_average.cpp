/*
 * Averages two lines byte by byte with a plain kernel or a vector one chosen for the processor.
 * The vector kernels hand their block step to one shared loop, which leaves the remaining bytes to
 * the plain kernel. The MMX-register kernels leave the x87 unit unusable when they return, so the
 * chosen kernel travels with a cleanup to be run after the last line.
 */
#include "video/deinterlace/line_average.h"

#include <SDL.h>
#include <emmintrin.h>

#include <algorithm>

namespace ombrix {
namespace {

using Quad = std::uint8_t[8];

/// Runs `block` over whole blocks as long as more than one remains, and does the rest plainly.
template <std::size_t blockBytes>
void averageInBlocks(std::uint8_t* target, const std::uint8_t* first, const std::uint8_t* second,
                     std::size_t count, auto block) {
    std::size_t done = 0;
    // Strictly more, so a last full block is also done plainly: 16 bytes in blocks of 8 make one
    // block and 8 single bytes. With a count of 0 nothing runs.
    for (; count - done > blockBytes; done += blockBytes) {
        block(target + done, first + done, second + done);
    }
    line_avg_c(target + done, first + done, second + done, count - done);
}

// In assembly, because on x86-64 the compilers turn MMX intrinsics into SSE.
#define MMX_AVERAGE_BLOCK(instruction)                                             \
    [](std::uint8_t* to, const std::uint8_t* a, const std::uint8_t* b) {           \
        asm volatile("movq %2, %%mm0\n " instruction " %1, %%mm0\n movq %%mm0, %0" \
                     : "=m"(*reinterpret_cast<Quad*>(to))                          \
                     : "m"(*reinterpret_cast<const Quad*>(a)),                     \
                       "m"(*reinterpret_cast<const Quad*>(b))                      \
                     : "mm0");                                                     \
    }

}  // namespace

void line_avg_c(std::uint8_t* target, const std::uint8_t* first, const std::uint8_t* second,
                std::size_t count) {
#pragma GCC unroll 8
    // The sum is formed as an int, so 255 + 255 does not overflow; the shift drops the half, and
    // 10 and 13 give 11.
    for (std::size_t i = 0; i < count; ++i) target[i] = (first[i] + second[i]) >> 1;
}

void line_avg_mmxext(std::uint8_t* target, const std::uint8_t* first, const std::uint8_t* second,
                     std::size_t count) {
    averageInBlocks<8>(target, first, second, count, MMX_AVERAGE_BLOCK("pavgb"));
}

void line_avg_3dnow(std::uint8_t* target, const std::uint8_t* first, const std::uint8_t* second,
                    std::size_t count) {
    averageInBlocks<8>(target, first, second, count, MMX_AVERAGE_BLOCK("pavgusb"));
}

void line_avg_sse2(std::uint8_t* target, const std::uint8_t* first, const std::uint8_t* second,
                   std::size_t count) {
    // Only `first` is brought to a 16-byte boundary, as the aligned load below demands; the other
    // two may lie anywhere. If its address ends in hex 9, a line of 720 has a lead of 7, then 44
    // blocks and 9 plain bytes. The minimum keeps a very short line from being overrun.
    const std::size_t lead = std::min(count, -reinterpret_cast<std::uintptr_t>(first) % 16);
    line_avg_c(target, first, second, lead);
    averageInBlocks<16>(
        target + lead, first + lead, second + lead, count - lead,
        [](std::uint8_t* to, const std::uint8_t* aligned, const std::uint8_t* other) {
            const __m128i average =
                _mm_avg_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i_u*>(other)),
                             _mm_load_si128(reinterpret_cast<const __m128i*>(aligned)));
            _mm_storeu_si128(reinterpret_cast<__m128i_u*>(to), average);
        });
}

void mmx_cleanup() {
    asm volatile("emms");
}

void femms_cleanup() {
    // AMD's quicker form of emms, part of 3DNow!, so it may be paired only with the kernel that
    // needs that extension.
    asm volatile("femms");
}

LineAverage chooseLineAverage() {
    if (SDL_HasSSE2()) return {line_avg_sse2, mmx_cleanup};
    if (SDL_HasSSE()) return {line_avg_mmxext, mmx_cleanup};
    if (SDL_Has3DNow()) return {line_avg_3dnow, femms_cleanup};
    return {line_avg_c, nullptr};
}

}  // namespace ombrix
