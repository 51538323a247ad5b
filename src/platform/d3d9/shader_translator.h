#pragma once

#include <optional>
#include <string>

#include "platform/com/com.h"

namespace ombrix::d3d9 {

inline constexpr unsigned kStages = 6;

/// The GLSL fragment shader that does what a ps_1_4 token stream says; it samples stage n through
/// the uniform `stage[n]`. None for anything but `def`, `texld` from t0, `sub` and `dp3` without
/// modifiers. Constants keep their full range. Nothing is read beyond the first token refused.
std::optional<std::string> translateShader(const com::DWORD* tokens);

}  // namespace ombrix::d3d9
