#pragma once

#include <array>
#include <bit>

#include "platform/d3d9/shader_tokens.h"

namespace ombrix {

/// Converts the Y, U and V of stages 0, 1 and 2 to RGB by ITU-R BT.601, studio range.
inline constexpr auto yuvShaderTokens = [] {
    using namespace d3d9::ps;
    const auto f = [](float value) { return std::bit_cast<DWORD>(value); };
    // clang-format off
    return std::to_array<DWORD>({
        kVersion14,
        // The weights of blue, green and red. The fourth members are the samples' offsets.
        kDef, c(0) | kAll, f(1.1643835F), f(2.017231F),   f(0),          f(0.5F),
        kDef, c(1) | kAll, f(1.1643835F), f(-0.3917616F), f(-0.812968F), f(0.0625F),
        kDef, c(2) | kAll, f(1.1643835F), f(0),           f(1.5960271F), f(0),
        kTexld, r(2) | kAll, t(0) | kXyzw,
        kTexld, r(1) | kAll, t(0) | kXyzw,
        kTexld, r(0) | kAll, t(0) | kXyzw,
        kSub, r(1) | kWriteR, r(0) | kXyzw, c(1) | kWwww,
        kSub, r(1) | kWriteG, r(1) | kXyzw, c(0) | kWwww,
        kSub, r(1) | kWriteB, r(2) | kXyzw, c(0) | kWwww,
        kDp3, r(0) | kWriteB, r(1) | kXyzw, c(0) | kXyzw,
        kDp3, r(0) | kWriteG, r(1) | kXyzw, c(1) | kXyzw,
        kDp3, r(0) | kWriteR, r(1) | kXyzw, c(2) | kXyzw,
        kEnd,
    });
    // clang-format on
}();

}  // namespace ombrix
