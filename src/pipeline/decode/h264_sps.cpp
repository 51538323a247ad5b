#include "pipeline/decode/h264_sps.h"

#include <algorithm>
#include <array>
#include <climits>

namespace ombrix {
namespace {

constexpr std::array<std::uint8_t, 4> kStartCode = {0, 0, 0, 1};
constexpr int kMacroblockPixels = 16;
constexpr std::uint32_t kFirstHighProfile = 100;
constexpr std::uint32_t kExtendedSar = 255;

// ITU-T H.264, Table E-1, by aspect_ratio_idc.
constexpr double kSampleAspects[] = {0,        1,        12. / 11, 10. / 11, 16. / 11,
                                     40. / 33, 24. / 11, 20. / 11, 32. / 11, 80. / 33,
                                     18. / 11, 15. / 11, 64. / 33, 160. / 99};

/// Reads a NAL unit's payload without its emulation-prevention bytes. Past the end, bits are 0.
class BitReader {
public:
    explicit BitReader(std::span<const std::uint8_t> payload) : payload(payload) {}

    /// Up to 32 bits, the most significant first.
    std::uint32_t readBits(int n) {
        std::uint32_t value = 0;
        while (n-- > 0) value = value << 1 | readFlag();
        return value;
    }

    bool readFlag() {
        if (bitsLeft == 0) enterNextByte();
        --bitsLeft;
        return cur < payload.size() && payload[cur] >> bitsLeft & 1;
    }

    /// ue(v) of ITU-T H.264, 9.1.
    std::uint64_t readUnsigned() {
        int zeros = 0;
        while (!ended() && !readFlag()) {
            if (++zeros > 32) giveUp();
        }
        return ended() ? 0 : (std::uint64_t{1} << zeros) - 1 + readBits(zeros);
    }

    /// se(v).
    std::int64_t readSigned() {
        const auto code = static_cast<std::int64_t>(readUnsigned());
        return code % 2 ? (code + 1) / 2 : -code / 2;
    }

    void skipCodes(std::uint64_t count) {
        while (count-- > 0 && !ended()) readUnsigned();
    }

    /// A code was too long or ran into the end of the data. Nothing behind it can be trusted.
    bool ended() const { return lost; }

private:
    void enterNextByte() {
        bitsLeft = 8;
        ++cur;
        if (cur > 2 && cur < payload.size() && payload[cur] == 3 && payload[cur - 1] == 0 &&
            payload[cur - 2] == 0) {
            ++cur;
        }
    }

    void giveUp() {
        lost = true;
        cur = payload.size();
    }

    const std::span<const std::uint8_t> payload;
    std::size_t cur = 0;
    int bitsLeft = 8;
    bool lost = false;
};

// ITU-T H.264, 7.3.2.1.1.1.
void skipScalingList(BitReader& bits, int entries) {
    std::int64_t scale = 8;
    while (entries-- > 0 && scale != 0) scale = (scale + bits.readSigned()) & 0xFF;
}

void skipHighProfileFields(BitReader& bits) {
    if (bits.readUnsigned() == 3) bits.readFlag();  // chroma_format_idc, separate planes
    bits.skipCodes(2);                              // bit depths
    bits.readFlag();                                // transform bypass
    if (!bits.readFlag()) return;                   // seq_scaling_matrix_present_flag
    for (int list = 0; list < 8; ++list) {
        if (bits.readFlag()) skipScalingList(bits, list < 6 ? 16 : 64);
    }
}

void skipPictureOrder(BitReader& bits) {
    const std::uint64_t type = bits.readUnsigned();
    if (type == 0) bits.skipCodes(1);
    if (type == 1) {
        bits.readFlag();
        bits.skipCodes(2);
        bits.skipCodes(bits.readUnsigned());
    }
}

int toPixels(std::uint64_t pixels) {
    return pixels <= INT_MAX ? static_cast<int>(pixels) : 0;
}

void readSize(BitReader& bits, SpsInfo& info) {
    const std::uint64_t width = (bits.readUnsigned() + 1) * kMacroblockPixels;
    if (bits.ended()) return;
    info.width = toPixels(width);

    const std::uint64_t height = (bits.readUnsigned() + 1) * kMacroblockPixels;
    if (bits.ended()) return;
    const bool framesOnly = bits.readFlag();
    info.height = toPixels(framesOnly ? height : 2 * height);
    if (!framesOnly) bits.readFlag();  // mb_adaptive_frame_field_flag
}

/// The quotient of the next two numbers, or 0 when there is none.
double readRatio(BitReader& bits, int bitsEach, double scale = 1) {
    const std::uint32_t numerator = bits.readBits(bitsEach);
    const std::uint32_t denominator = bits.readBits(bitsEach);
    return denominator ? scale * numerator / denominator : 0;
}

double readSampleAspect(BitReader& bits) {
    const std::uint32_t idc = bits.readBits(8);
    if (idc == kExtendedSar) return readRatio(bits, 16);
    return idc < std::size(kSampleAspects) ? kSampleAspects[idc] : 0;
}

// ITU-T H.264, E.1.1, up to time_scale.
void readVui(BitReader& bits, SpsInfo& info) {
    if (bits.readFlag()) info.sar = readSampleAspect(bits);
    if (bits.readFlag()) bits.readFlag();  // overscan
    if (bits.readFlag()) {                 // video signal type
        bits.readBits(4);
        if (bits.readFlag()) bits.readBits(24);  // colour description
    }
    if (bits.readFlag()) bits.skipCodes(2);                          // chroma location
    if (bits.readFlag()) info.duration = readRatio(bits, 32, 2000);  // a frame lasts two ticks
}

/// Where a start code must begin if the byte at `i` belongs to one.
std::size_t candidateAround(std::span<const std::uint8_t> data, std::size_t i) {
    for (std::size_t back = 3; back > 0; --back) {
        if (i >= back && data[i + 3 - back] == 1) return i - back;
    }
    return i;
}

}  // namespace

// Every start code covers one of four bytes, so the others need no look unless that one is 0 or 1.
int h264_find_nal(std::span<const std::uint8_t> data, int nalUnitType) {
    for (std::size_t i = 0; i + 3 < data.size(); i += 4) {
        if (data[i] > 1) continue;
        i = candidateAround(data, i);
        if (!std::ranges::equal(data.subspan(i, 4), kStartCode)) continue;
        i += 4;
        const int kForbiddenBitAndType = 0x9F;
        if (i < data.size() && (data[i] & kForbiddenBitAndType) == nalUnitType) {
            return static_cast<int>(i + 1);
        }
    }
    return -1;
}

// ITU-T H.264, 7.3.2.1.1.
void h264_parse_sps(SpsInfo& info) {
    BitReader bits(info.data.subspan(info.start));
    const std::uint32_t profile = bits.readBits(8);
    bits.readBits(16);  // constraints and level
    bits.skipCodes(1);  // seq_parameter_set_id
    if (profile >= kFirstHighProfile) skipHighProfileFields(bits);
    bits.skipCodes(1);  // log2_max_frame_num_minus4
    skipPictureOrder(bits);
    bits.skipCodes(1);  // max_num_ref_frames
    bits.readFlag();    // gaps_in_frame_num_value_allowed_flag
    readSize(bits, info);
    bits.readFlag();                         // direct_8x8_inference_flag
    if (bits.readFlag()) bits.skipCodes(4);  // cropping
    if (bits.ended()) return;

    info.sar = info.duration = 0;
    if (bits.readFlag()) readVui(bits, info);
}

}  // namespace ombrix
