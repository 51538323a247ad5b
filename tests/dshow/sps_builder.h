#pragma once

#include <bit>

#include "support/files.h"

namespace ombrix::test {

/// Writes a sequence parameter set by hand, a syntax element at a time.
class SpsBuilder {
public:
    /// The fields up to and including seq_parameter_set_id.
    explicit SpsBuilder(int profile = 66) { u(8, profile).u(16, 30).ue(0); }

    SpsBuilder& u(int count, std::uint64_t value) {
        while (count-- > 0) bits.push_back(value >> count & 1);
        return *this;
    }

    SpsBuilder& ue(std::uint64_t value) {
        const int width = std::bit_width(value + 1);
        return u(width - 1, 0).u(width, value + 1);
    }

    SpsBuilder& se(int value) { return ue(value > 0 ? 2 * value - 1 : -2 * value); }

    /// From log2_max_frame_num_minus4 to the picture order, which is of type 2.
    SpsBuilder& plainOrder() { return ue(0).ue(2); }

    /// From max_num_ref_frames to frame_cropping_flag.
    SpsBuilder& macroblocks(std::uint64_t across, std::uint64_t down) {
        return ue(1).u(1, 0).ue(across - 1).ue(down - 1).u(3, 0b110);
    }

    /// A VUI with an extended sample ratio and timing.
    SpsBuilder& vui(int sarWidth, int sarHeight, std::uint32_t tick, std::uint32_t scale) {
        u(2, 0b11).u(8, 255).u(16, sarWidth).u(16, sarHeight);
        return u(4, 0b0001).u(32, tick).u(32, scale);
    }

    /// With its start code, header, trailing bits and emulation prevention.
    Bytes nal() const {
        SpsBuilder whole = *this;
        whole.u(8, 0x80);
        Bytes bytes = {0, 0, 0, 1, 0x67};
        for (std::size_t at = 0; at + 8 <= whole.bits.size(); at += 8) {
            std::uint8_t byte = 0;
            for (std::size_t i = at; i < at + 8; ++i) byte = byte << 1 | whole.bits[i];
            if (byte <= 3 && bytes.end()[-1] == 0 && bytes.end()[-2] == 0) bytes.push_back(3);
            bytes.push_back(byte);
        }
        return bytes;
    }

private:
    std::vector<bool> bits;
};

}  // namespace ombrix::test
