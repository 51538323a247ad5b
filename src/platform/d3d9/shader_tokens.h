#pragma once

#include "platform/com/com.h"

/// A compiled ps_1_4 shader is its version, its instructions and an end token. An instruction is
/// an opcode, the register it writes and what it reads.
namespace ombrix::d3d9::ps {

using com::DWORD;

inline constexpr DWORD kVersion14 = 0xFFFF0104;
inline constexpr DWORD kEnd = 0x0000FFFF;

inline constexpr DWORD kSub = 3;
inline constexpr DWORD kDp3 = 8;
inline constexpr DWORD kTexld = 66;  // samples the stage that has its destination's number
inline constexpr DWORD kDef = 81;    // followed by a constant register and four floats

/// The registers: temporaries (r0 is the result), constants and texture coordinate sets.
constexpr DWORD r(DWORD number) {
    return 0x80000000 | number;
}
constexpr DWORD c(DWORD number) {
    return 0xA0000000 | number;
}
constexpr DWORD t(DWORD number) {
    return 0xB0000000 | number;
}

inline constexpr int kComponentShift = 16;

/// For a destination: the components that are written.
inline constexpr DWORD kWriteR = 1 << kComponentShift;
inline constexpr DWORD kWriteG = 2 << kComponentShift;
inline constexpr DWORD kWriteB = 4 << kComponentShift;
inline constexpr DWORD kAll = 15 << kComponentShift;

/// For a source: two bits for each component say which one is read in its place.
inline constexpr DWORD kXyzw = 0xE4 << kComponentShift;
inline constexpr DWORD kWwww = 0xFF << kComponentShift;

}  // namespace ombrix::d3d9::ps
