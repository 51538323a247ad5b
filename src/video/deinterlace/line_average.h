#pragma once

#include <cstddef>
#include <cstdint>

namespace ombrix {

/// Writes the byte-wise average of two lines, at any alignment. The vector kernels round halves
/// up within their blocks, and down like the plain one in the single bytes around them.
using AverageKernel = void(std::uint8_t* target, const std::uint8_t* first,
                           const std::uint8_t* second, std::size_t count);

AverageKernel line_avg_c;
AverageKernel line_avg_mmxext;
AverageKernel line_avg_3dnow;
AverageKernel line_avg_sse2;

void mmx_cleanup();
void femms_cleanup();

struct LineAverage {
    AverageKernel* kernel;
    void (*cleanup)();  // once after a frame's last line; may be null
};

/// The best for this processor.
LineAverage chooseLineAverage();

}  // namespace ombrix
