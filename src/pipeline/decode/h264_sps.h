#pragma once

#include <cstdint>
#include <span>

namespace ombrix {

inline constexpr int kNalSequenceParameterSet = 7;

/// An H.264 sequence parameter set: where it lies, and what it says of the pictures.
struct SpsInfo {
    std::span<const std::uint8_t> data;  // the access unit
    int start = 0;                       // of the set's payload, as h264_find_nal gives it

    int width = 0;  // coded, that is without cropping; 0 when it does not fit an int
    int height = 0;
    double sar = 0;       // a sample's width over its height; 0 when none is given
    double duration = 0;  // ms of a frame; 0 when none is given
};

/// The offset behind the header of the first NAL unit of that type, or -1.
/// Only four-byte start codes count.
int h264_find_nal(std::span<const std::uint8_t> data, int nalUnitType);

/// Fills in the values as far as the data reaches, and leaves the others as they are.
void h264_parse_sps(SpsInfo& info);

}  // namespace ombrix
